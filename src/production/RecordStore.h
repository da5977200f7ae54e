#pragma once

#include "production/SerialNumbers.h"

#include <QDateTime>
#include <QString>

#include <vector>

/// The production record and the serial-number counter in a database
/// through Qt SQL: an SQLite file for one station, PostgreSQL for a line of
/// stations sharing one counter. The only class that knows SQL. The schema
/// is created on first use and carries a version number.
class RecordStore {
 public:
  static constexpr int kSchemaVersion = 1;

  /// What a number's record says about it.
  enum class SerialState { Unknown, Taken, Used, Void };

  /// One provisioned (or failed) unit.
  struct Unit {
    QDateTime time;  ///< UTC, when the unit was finished
    QString station;
    QString port;
    QString serial;  ///< empty when the unit failed before it got one
    QString firmwareBefore;
    QString firmwareAfter;
    bool passed = false;
    QString step;    ///< the step that failed; empty when passed
    QString reason;  ///< why it failed
    double seconds = 0;
  };

  RecordStore();
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  /// The SQLite file used when no database is named.
  static QString DefaultPath();

  /// Opens `url` and creates the schema when missing: empty for
  /// DefaultPath(), "postgresql://user[:password]@host[:port]/dbname", or
  /// the path of an SQLite file. False with a one-line reason.
  bool Open(const QString& url, QString* error);
  /// The SQLite path or the PostgreSQL address (without a password).
  QString Description() const { return description_; }

  /// Starts the counter at `first` when there is none. Refused when the
  /// database already counts from another first number.
  bool StartCounter(const QString& first, QString* error);
  bool HasCounter();

  /// Takes the next number in a transaction of its own that commits before
  /// it returns: the number is recorded as taken by `station` and `port`
  /// and is never handed out again.
  bool TakeSerial(const QString& station, const QString& port, QString* serial, QString* error);
  SerialState StateOf(const QString& serial);
  /// Marks a taken number as used (its terminal passed) or void.
  bool SetState(const QString& serial, SerialState state, QString* error);
  /// Makes void the numbers `station` took on `port` and never finished (a
  /// crash or a kill); returns how many.
  int VoidUnfinished(const QString& station, const QString& port);

  bool AddUnit(const Unit& unit, QString* error);
  /// Every unit in the order recorded.
  bool Units(std::vector<Unit>* units, QString* error);

 private:
  bool Exec(const QString& sql, const QVariantList& values, QString* error);
  bool Begin(QString* error);
  bool Commit(QString* error);
  void Rollback();
  bool CreateSchema(QString* error);
  bool ReadCounter(SerialNumbers::Counter* counter, QString* first, bool* exists, QString* error);

  QString connection_;
  QString description_;
  bool postgres_ = false;
};
