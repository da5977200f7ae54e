// provision against tr5906-sim: faulty terminals, clones on one PostgreSQL counter, refusals, a
// late adapter, Ctrl-C, old records; records: filters on SQLite and PostgreSQL, a year's memory.
#include "SimProcess.h"
#include "production/RecordStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>

#include <deque>

namespace {

const char* const kFirmware = TR5906_TEST_DATA "/firmware_linear.hex";

/// Simulators dumping their memory and flash into a folder.
struct Sims {
  QTemporaryDir dir;
  std::deque<SimProcess> all;
  QString Dump(int i) const { return dir.filePath(QString("sim%1").arg(i)); }
  /// One simulator for each list of faults (an empty one: a healthy terminal).
  bool Start(const QList<QStringList>& faults) {
    for (const QStringList& fault : faults) {
      const QString dump = Dump(int(all.size()));
      if (!all.emplace_back().Start(
              QStringList{"--dump-image", dump, "--dump-flash", dump + ".flash"} + fault))
        return false;
    }
    return true;
  }
  QStringList Provision(const QString& db, int from, int to, const QStringList& more = {}) {
    QStringList args{"provision", "--db", db, "--first-serial", "TR-2026-000100", "--config"};
    args << TR5906_TEST_DATA "/provision.quelt" << more;
    for (int i = from; i < to; ++i) args << "--port" << all[i].path;
    return args;
  }
  /// Stops them all; the serial numbers the first `count` hold, sorted.
  QStringList Held(int count) {
    QStringList held;
    for (int i = 0; i < int(all.size()); ++i) {
      all[i].Stop();
      const QByteArray serial = ReadFile(Dump(i)).mid(2048, 32);
      if (i < count) held << QString::fromLatin1(serial.left(serial.indexOf('\0')));
    }
    held.sort();
    return held;
  }
};

/// The serial numbers of the units that passed, sorted, and every record's
/// result ("pass" or "fail <step>"), sorted: from records --csv.
QPair<QStringList, QStringList> Records(const QString& db) {
  QStringList passed, results;
  for (const QString& line : RunCtl({"records", "--db", db, "--csv"}).lines.mid(1)) {
    const QStringList f = line.split(',');
    results << (f.value(6) == "pass" ? "pass" : "fail " + f.value(7));
    if (f.value(6) == "pass") passed << f.value(3);
  }
  passed.sort();
  results.sort();
  return {passed, results};
}

/// A new database on the pg_virtualenv server as a URL; empty without one.
QString PostgresDatabase(const QString& name) {
  if (qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariableIsEmpty("PGDATABASE")) return {};
  QSqlDatabase admin = QSqlDatabase::database("admin");
  if (!admin.isValid()) admin = QSqlDatabase::addDatabase("QPSQL", "admin");
  admin.setDatabaseName(qEnvironmentVariable("PGDATABASE"));
  const QString unique =
      QString("tr5906_e2e_%1_%2").arg(QCoreApplication::applicationPid()).arg(name);
  if (!admin.open() || !QSqlQuery(admin).exec("CREATE DATABASE " + unique)) return {};
  return "postgresql:///" + unique;  // server and user from PGHOST, PGUSER, ...
}

/// A query on an empty record at `url`, made by the program.
QSqlQuery Create(const QString& url) {
  DatabaseAddress address;
  QString error;
  RecordStore store;
  if (!DatabaseAddress::Parse(url, &address, &error) || !store.Open(address, true, &error))
    qFatal("%s", qPrintable(error));
  QSqlDatabase db = QSqlDatabase::addDatabase(address.path.isEmpty() ? "QPSQL" : "QSQLITE", url);
  db.setDatabaseName(address.path.isEmpty() ? address.database : address.path);
  return QSqlQuery(db.open() ? db : QSqlDatabase());
}

/// Runs tr5906ctl to its end; `peakKb`: its peak memory (VmHWM) whenever its output waits.
QByteArray Run(const QStringList& arguments, long* peakKb) {
  QProcess ctl;
  ctl.start(TR5906_CTL, arguments);
  QByteArray out;
  do {
    const QString status = QString("/proc/%1/status").arg(ctl.processId());
    const auto peak = QRegularExpression("VmHWM:\\s*(\\d+)").match(ReadFile(status));
    *peakKb = std::max(*peakKb, peak.captured(1).toLong());
    out += ctl.readAllStandardOutput();
  } while (ctl.waitForReadyRead(30000));
  return out + ctl.readAllStandardOutput();
}

/// What records --csv prints of the units of records_filters.sql.
const char* const kPrinted[] = {
    "2026-12-06 23:59:59,a,COM1,N-100,,,pass,,,3.0,,,,",
    "2026-12-07 00:00:00,a,COM2,N-101,,,fail,verify,\"device_name: wrote P, read X\",4.2,,,,",
    "2026-12-07 08:30:00,b,COM1,,,,fail,serial,N-100 is being worked on at a COM1,0.5,N-100,,,",
    "2026-12-07 08:31:59,b,COM1,N-102,,,pass,,,3.1,XY-7,,,",
    "2026-12-07 12:00:00,a,COM2,N-103,,,pass,,,2.9,N-101,,,",
    "2026-12-08 00:00:00,b,COM2,N-100,,,pass,,,2.0,N-100,,,",
    "2026-12-08 09:15:00,a,COM1,,,,fail,identity,no answer,1.0,,,,"};

}  // namespace

class TestProvisionE2e : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  QMap<QString, QString> records;  // --db of records_filters.sql per backend

 private Q_SLOTS:
  void initTestCase() {
    records["v2"] = dir.filePath("v2.sqlite");  // made by the schema before, upgraded when read
    QVERIFY(QFile::copy(TR5906_TEST_DATA "/records_v2.sqlite", records["v2"]));
    for (const QString& url : {dir.filePath("line.sqlite"), PostgresDatabase("records")}) {
      if (url.isEmpty()) continue;
      QSqlQuery insert = Create(url);
      for (const QString& sql :
           QString(ReadFile(TR5906_TEST_DATA "/records_filters.sql")).split(';'))
        QVERIFY2(insert.exec(sql), qPrintable(sql));
      records[url.startsWith("postgresql:") ? "postgresql" : "sqlite"] = url;
    }
  }

  // Faulty terminals among two healthy ones, updated in one run: each faulty unit is
  // recorded with the step it failed at; the two that pass hold the numbers recorded.
  void faultyTerminalsAmongHealthyOnes() {
    Sims sims;
    const QStringList updated{"--identity-after-update", "11010003"};  // 1.11.Plover
    QVERIFY(sims.Start({updated,
                        updated,
                        updated + QStringList{"--hangup-after", "1500"},
                        {"--refuse-block", "1"},
                        {"--boot-refuse-block", "0"},
                        {}}));  // the old firmware still runs after the update
    const QString db = sims.dir.filePath("line.sqlite");
    const CtlRun run = RunCtl(sims.Provision(db, 0, 6, {"--firmware", kFirmware}), 60000);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines.last(), "2 passed, 4 failed");
    const auto [passed, results] = Records(db);
    QCOMPARE(results, (QStringList{"fail firmware", "fail firmware", "fail identity", "fail write",
                                   "pass", "pass"}));
    QCOMPARE(passed, sims.Held(2));
    QCOMPARE(ReadFile(sims.Dump(0) + ".flash").mid(0x1FFC0, 4).toHex(), "030a1118");  // updated
  }

  // A unit's memory copied into three terminals, beside two blank ones, in two processes
  // on one counter: the clones not worked on first fail at "serial".
  void clonedUnitsNeverShareANumber() {
    const QString db = PostgresDatabase("clones");
    if (db.isEmpty())
      QSKIP("no PostgreSQL server (PGHOST, PGDATABASE unset): run under pg_virtualenv");
    Sims sims;
    QVERIFY(sims.Start({{}}));
    QCOMPARE(RunCtl(sims.Provision(db, 0, 1), 30000).exitCode, 0);
    sims.all[0].Stop();  // its memory holds TR-2026-000100
    const QStringList clone{"--image", sims.Dump(0), "--slow", "1"};
    QVERIFY(sims.Start({clone, clone, {}, clone, {}}));
    QProcess first, second;
    first.start(TR5906_CTL, sims.Provision(db, 1, 4, {"--station", "e2e"}));
    second.start(TR5906_CTL, sims.Provision(db, 4, 6, {"--station", "e2e"}));
    QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
    const QString out = first.readAllStandardOutput() + second.readAllStandardOutput();
    QCOMPARE(Records(db),
             qMakePair(QStringList{"TR-2026-000100", "TR-2026-000100", "TR-2026-000101",
                                   "TR-2026-000102"},
                       QStringList{"fail serial", "fail serial", "pass", "pass", "pass", "pass"}));
    QCOMPARE(out.count("FAIL at serial: TR-2026-000100 is being worked on at e2e /dev/pts/"), 2);
  }

  // Refused before the database is touched: nothing is created, no password shown.
  void refusedBeforeTheDatabase_data() {
    QTest::addColumn<QString>("args");  // split at "|"; "P": provision with a file, $DB, settings
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const QString unknown =
        ": unknown scheme (known: postgresql://, postgres://; an SQLite file is named by its path)";
    QTest::newRow("mistyped scheme")
        << "P|--db|postgresq://line:S3cretPW@dbhost/production|--port|/dev/null" << 2
        << "--db postgresq://line:***@dbhost/production" + unknown;
    QTest::newRow("records of no file")
        << "records|--db|$DB" << 1 << "there is no production record at $DB";
    QTest::newRow("one slash") << "records|--db|postgresql:/u:secret@host/db" << 2
                               << "--db postgresql:/u:***@host/db: does not parse: a PostgreSQL "
                                  "address starts postgresql://";
    QTest::newRow("port out of range")
        << "records|--db|postgresql://u:secret@h:99999/db" << 2
        << "--db postgresql://u:***@h:99999/db: the port \"99999\" is not a number from 1 to 65535";
    QTest::newRow("a server that never answers")
        << "records|--db|postgresql://u:a/b#c@127.0.0.1:$L/d?connect_timeout=1" << 1
        << "cannot open the database postgresql://u:***@127.0.0.1:$L/d?connect_timeout=1: "
           "connection to server at \"127.0.0.1\", port $L failed: timeout expired QPSQL: "
           "Unable to connect";
    QTest::newRow("mistyped first serial")
        << "P|--first-serial|TR-2025-0001x|--port|/dev/null" << 2
        << "--first-serial: \"TR-2025-0001x\" must end in 1 to 18 digits that count up";
    QTest::newRow("COM100") << "P|--first-serial|TR-2025-000100|--port|COM100" << 2
                            << "--port \"COM100\" is neither COM1 to COM99 nor a device path";
    QTest::newRow("unmapped port") << "P|--port|COM55" << 2
                                   << "--port COM55: no device is mapped to COM55 (map one with "
                                      "\"tr5906ctl ports --map 55 DEVICE\")";
    QTest::newRow("not a device")
        << "P|--port|/etc/passwd" << 2
        << "--port /etc/passwd: /etc/passwd is a plain file, not a serial device";
    QTest::newRow("two spellings of one device")
        << "P|--port|/dev/null|--port|/dev/null " << 2
        << "--port \"/dev/null\" and --port \"/dev/null \" are one device (/dev/null)";
    QTest::newRow("a device and its number")
        << "P|--port|/dev/null|--port|com7" << 2
        << "--port \"/dev/null\" and --port \"com7\" are one device (/dev/null)";
  }
  void refusedBeforeTheDatabase() {
    QFETCH(QString, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString settings = WriteFile(dir.filePath("settings.conf"), "[Ports]\nCOM7=/dev/null\n");
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);  // accepts, never answers
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(listener, 4) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    const QString db = dir.filePath("line.sqlite");
    const auto fill = [&](QString text) {
      return text.replace("$DB", db).replace("$L", QString::number(ntohs(address.sin_port)));
    };
    QStringList command = fill(args).split('|');
    if (command.first() == "P")
      command = QStringList{"provision", "--config", TR5906_TEST_DATA "/provision.quelt",
                            "--settings", settings} +
                (command.contains("--db") ? QStringList() : QStringList{"--db", db}) +
                command.mid(1);
    const CtlRun run = RunCtl(command, 10000);
    ::close(listener);
    QCOMPARE(run.errors.trimmed(), "tr5906ctl: " + fill(error));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!QFileInfo::exists(db) && !QFileInfo::exists("postgresq:"));
  }

  void waitsForAnAdapterAndSaysWhy() {
    Sims sims;
    QVERIFY(sims.Start({{}}));
    const QString adapter = sims.dir.filePath("ttyUSB9");  // plugged in once the line says why
    const CtlRun run =
        RunCtl(sims.Provision(sims.dir.filePath("line.sqlite"), 0, 0) << "--port" << adapter, 30000,
               "waiting: ", [&](QProcess&) { QFile::link(sims.all[0].path, adapter); });
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.lines.contains(
        adapter + "  -  waiting: " + adapter +
        ": No such file or directory (the device is not there: adapter unplugged?)"));
  }

  // Ctrl-C twice mid-update: over within two seconds, the unit recorded, never a success.
  void ctrlCDuringTheFirmwareUpdate() {
    Sims sims;
    QVERIFY(sims.Start({{}}));
    const QString db = sims.dir.filePath("line.sqlite");
    QElapsedTimer sinceCtrlC;
    const CtlRun run = RunCtl(sims.Provision(db, 0, 1, {"--firmware", kFirmware}), 30000,
                              "firmware", [&](QProcess& ctl) {
                                sinceCtrlC.start();
                                ::kill(pid_t(ctl.processId()), SIGINT);
                                ::kill(pid_t(ctl.processId()), SIGINT);
                              });
    QVERIFY(sinceCtrlC.elapsed() < 2000);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(Records(db).second, QStringList{"fail firmware"});
  }

  // A first-schema record upgraded: units kept, a killed run's number never given again.
  void recordOfTheFirstSchema() {
    Sims sims;
    QVERIFY(sims.Start({{"--identity-after-update", "11010003"},
                        {"--identity-after-update", "12010003"}}));  // not as expected
    const QString db = sims.dir.filePath("old.sqlite");
    QVERIFY(QFile::copy(TR5906_TEST_DATA "/records_v1.sqlite", db));
    QCOMPARE(RunCtl({"records", "--db", db, "--summary", "--csv"}).lines,
             (QStringList{"day,station,units,passed,first_pass_yield,fail_identity,fail_firmware,"
                          "fail_restart,fail_serial,fail_write,fail_verify,fail_record",
                          "2026-12-07,vm,3,1,33.3%,1,0,0,0,1,0,0"}));
    const QStringList more{"--station",         "e2e",        "--firmware", kFirmware,
                           "--expect-firmware", "1.11.Plover"};
    QCOMPARE(RunCtl(sims.Provision(db, 0, 2, more), 30000).exitCode, 1);
    QCOMPARE(Records(db).second,
             (QStringList{"fail firmware", "fail identity", "fail write", "pass", "pass"}));
    const QString unit = RunCtl({"records", "--db", db, "--csv"}).lines.filter("pass").value(1);
    QCOMPARE(unit.section(',', 1, 1) + ',' + unit.section(',', 3, 6),
             "e2e,TR-2026-000103,1.10.Kestrel_Old,1.11.Plover,pass");
    QCOMPARE(unit.section(',', 10),
             ",3c3974f9372d41b0d6a01f3b9f7bc60b82513c5ddfb92e4746e155f231504eee,"
             "ddf369635b51991874f23e4e0d499c0f41a85786ee0d9d2034b6e8b108f95401,"
             "tr5906ctl " QT_STRINGIFY(TR5906_VERSION_MAJOR) "." QT_STRINGIFY(
                 TR5906_VERSION_MINOR) "." QT_STRINGIFY(TR5906_VERSION_PATCH));
  }
  // Units by their number in kPrinted (--csv), other output line by line ("|"; CSV under its
  // header), or the refusal of a bad value before the database is opened.
  void filters_data() {
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("args");  // split at "|"
    QTest::addColumn<QString>("expected");
    for (const char* backend : {"sqlite", "postgresql"}) {
      const auto row = [backend](const char* args, const QString& expected) {
        QTest::newRow(qPrintable(QString("%1 %2").arg(backend, args)))
            << backend << args << expected;
      };
      row("--serial|N-100", "1 3 6");  // got it, came with it (held elsewhere), kept it
      row("--since|2026-12-07", "2 3 4 5 6 7");
      row("--until|2026-12-07", "1 2 3 4 5");
      row("--since|2026-12-07 08:30:01|--until|2026-12-07T08:31Z", "4");  // the whole minute
      row("--until|2026-12-07 08:31:58", "1 2 3");
      row("--station|a' OR '1' = '1", "");
      row("--station|a|--port|COM2", "2 5");
      row("--result|PASS|--station|b", "4 6");
      row("--last|2|--station|a", "5 7");
      row("--serial|N-100|--result|pass|--since|2026-12-08", "6");
      row("--summary|--csv|--since|2026-12-07|--until|2026-12-08",
          "2026-12-07,a,2,1,0.0%,0,0,0,0,0,1,0|2026-12-07,b,2,1,100.0%,0,0,0,1,0,0,0|"
          "2026-12-08,a,1,0,0.0%,1,0,0,0,0,0,0|2026-12-08,b,1,1,-,0,0,0,0,0,0,0");
      row("--summary|--csv|--last|3|--port|COM1",
          "2026-12-07,b,2,1,100.0%,0,0,0,1,0,0,0|2026-12-08,a,1,0,0.0%,1,0,0,0,0,0,0");
      row("--serial| XY-7 ",  // a table
          "time                 station  port  serial  firmware_before  firmware_after  result  ste"
          "p  reason  seconds  serial_before  config_sha256  firmware_sha256  program|2026-12-07 08"
          ":31:59  b        COM1  N-102                                    pass                  3."
          "1      XY-7");
    }
    QTest::newRow("v2") << "v2"
                        << "--summary|--csv|--serial|TR-2026-000100|--station|line2"
                        << "2026-12-07,line2,2,2,100.0%,0,0,0,0,0,0,0";  // one of them a rework
    const auto refused = [](const char* args, const char* error) {
      QTest::newRow(args) << "none" << args << QString("tr5906ctl: ") + error;
    };
    refused("--since|2026-02-30",
            "--since \"2026-02-30\" is neither a date (YYYY-MM-DD) nor a "
            "date and time (YYYY-MM-DD HH:MM[:SS]), UTC");
    refused("--since|2026-12-08|--until|2026-12-07",
            "--since comes after --until: no unit finished between them");
    refused("--result|passed", "--result takes pass or fail, not \"passed\"");
    refused("--last|0", "--last takes a number of units, 1 or more, not \"0\"");
    refused("--station| ", "--station needs a value");
  }
  void filters() {
    QFETCH(QString, backend);
    QFETCH(QString, args);
    QFETCH(QString, expected);
    if (backend == "postgresql" && !records.contains(backend))
      QSKIP("no PostgreSQL server (PGHOST, PGDATABASE unset): run under pg_virtualenv");
    const bool units = !expected.contains(QRegularExpression("[^ 0-9]"));
    const QString db = records.value(backend, dir.filePath("none.sqlite"));
    const CtlRun run = RunCtl(("records|--db|" + db + '|' + args + (units ? "|--csv" : ""))
                                  .split('|', Qt::SkipEmptyParts));
    QStringList lines;  // CSV under its header
    for (const QString& part : expected.split(units ? ' ' : '|', Qt::SkipEmptyParts))
      lines << (units ? QString(kPrinted[part.toInt() - 1]) : part);
    QCOMPARE(backend == "none" ? run.errors.trimmed()
                               : run.lines.mid(units || args.contains("--csv")).join('|'),
             lines.join('|'));
    QCOMPARE(run.exitCode, backend == "none" ? 2 : 0);
    QVERIFY(backend != "v2" || ReadFile(db).contains("CREATE INDEX tr5906_units_exceptions"));
  }

  // 100,000 units printed in the memory of one: no row is gathered, nor kept by the driver.
  void constantMemory() {
    for (const QString& url : {dir.filePath("year.sqlite"), PostgresDatabase("year")}) {
      if (url.isEmpty()) continue;
      QSqlQuery fill = Create(url);
      QVERIFY2(fill.exec(ReadFile(TR5906_TEST_DATA "/records_year.sql")), qPrintable(url));
      // What the sanitizers hold back from reuse is theirs, not the program's.
      qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":quarantine_size_mb=0");
      for (const QStringList& form : {QStringList{"--csv"}, QStringList{}}) {  // CSV, the table
        const QStringList args = QStringList{"records", "--db", url} + form;
        long some = 0, all = 0;
        Run(args + QStringList{"--last", "1000"}, &some);
        const QByteArrayList lines = Run(args, &all).split('\n');
        QCOMPARE_LT(all, some + 8 * 1024);  // KB
        QCOMPARE(lines.size(), 100002);  // the header, the units, nothing after the last line break
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestProvisionE2e)
#include "tst_provision_e2e.moc"
