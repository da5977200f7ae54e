// The production line: serial numbers and the record, the read-back check's lines, a
// station on the virtual clock (numbering reworked and foreign units, --loop, Ctrl-C).
#include <QtTest>

#include "FakeSerialLink.h"
#include "ManualClock.h"
#include "TerminalModel.h"
#include "production/RecordStore.h"
#include "production/Station.h"

#include <optional>

using namespace std::chrono_literals;
using State = RecordStore::SerialState;

static void Put(ParameterImage& image, int byte, const QByteArray& bytes) {
  image.Store(byte, reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
}

/// One port of a line, its terminal and the record, on the virtual clock.
struct Bench {
  ManualClock clock;
  TerminalModel terminal;
  FakeSerialLink link{clock, &terminal};
  QTemporaryDir dir;
  RecordStore store;
  ParameterImage config;
  std::optional<Station> station;

  explicit Bench(const QString& first, bool loop = false, bool renumber = false) {
    QString error;
    if (!store.Open(dir.filePath("line.sqlite"), &error) || !store.StartCounter(first, &error))
      qFatal("%s", qPrintable(error));
    config.SetByte(4096 + 20, 'P');  // device_name
    station.emplace(link, clock, store, config, nullptr,
                    Station::Settings{"COM1", 1, "bench", "9600,N,8,1", loop, renumber});
  }
  bool Run(const std::function<bool()>& until) { return clock.RunUntil(until, 1h); }
  /// "COM1 pass TR-2026-000100" or "COM1 fail serial ", one a unit.
  QStringList Record() {
    std::vector<RecordStore::Unit> units;
    QString error;
    store.Units(&units, &error);
    QStringList lines;
    for (const RecordStore::Unit& u : units)
      lines << u.port + (u.passed ? " pass " : " fail " + u.step + ' ') + u.serial;
    return lines;
  }
};

class TestProduction : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void firstSerial_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("taken");  // the first two numbers; empty: refused
    const auto row = [](const char* tag, const QString& first, const QStringList& taken) {
      QTest::newRow(tag) << first << taken;
    };
    row("year and count", "TR-2026-000100", {"TR-2026-000100", "TR-2026-000101"});
    row("count at its width ends", "A99", {"A99"});
    row("digits only", "0009", {"0009", "0010"});
    row("32 bytes", "ABCDEFGHIJKLMNOPQRSTUVWXYZ-00001",
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ-00001", "ABCDEFGHIJKLMNOPQRSTUVWXYZ-00002"});
    row("33 bytes", "ABCDEFGHIJKLMNOPQRSTUVWXYZ-000001", {});
    row("no digits at the end", "TR-2026-A", {});
    row("not ASCII", QString::fromUtf8("TR-\u00e9-1"), {});
  }
  void firstSerial() {
    QFETCH(QString, first);
    QFETCH(QStringList, taken);
    QTemporaryDir dir;
    RecordStore store;
    QString error, serial;
    QVERIFY2(store.Open(dir.filePath("r.sqlite"), &error), qPrintable(error));
    QCOMPARE(store.StartCounter(first, &error), !taken.isEmpty());
    QStringList got;
    for (int i = 0; i < 2 && store.TakeSerial("s", "COM1", &serial, &error); ++i) got << serial;
    QCOMPARE(got, taken);
  }
  void restartNeverRepeatsANumber() {
    QTemporaryDir dir;
    QString error, serial;
    RecordStore killed;  // a run killed after taking two numbers
    QVERIFY(killed.Open(dir.filePath("r.sqlite"), &error) && killed.StartCounter("N-01", &error));
    QVERIFY(killed.TakeSerial("s", "COM1", &serial, &error) &&
            killed.TakeSerial("s", "COM2", &serial, &error));
    RecordStore store;  // the same line started again
    QVERIFY(store.Open(dir.filePath("r.sqlite"), &error) && store.StartCounter("N-01", &error));
    QVERIFY(!store.StartCounter("N-50", &error) && error.contains("counts from N-01"));
    QCOMPARE(store.VoidUnfinished("s", "COM1"), 1);
    QCOMPARE(store.StateOf("N-01"), State::Void);
    QCOMPARE(store.StateOf("N-02"), State::Taken);
    QVERIFY(store.TakeSerial("s", "COM1", &serial, &error));
    QCOMPARE(serial, QString("N-03"));
  }
  void postgresAddressWithoutPassword() {
    QString error;  // no server there
    QVERIFY(!RecordStore().Open("postgresql://tester:secret@127.0.0.1:1/line", &error));
    QVERIFY2(error.startsWith("cannot open the database postgresql://tester@127.0.0.1:1/line"),
             qPrintable(error));
  }
  void numberingOfHeldNumbers_data() {
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<int>("state");  // of N-42 before: 2 used, 3 void
    QTest::addColumn<bool>("renumber");
    QTest::addColumn<QString>("record");
    QTest::newRow("blank") << QByteArray() << 2 << false << "COM1 pass N-43";
    QTest::newRow("reworked") << QByteArray("N-42") << 2 << false << "COM1 pass N-42";
    QTest::newRow("void before") << QByteArray("N-42") << 3 << false << "COM1 pass N-43";
    QTest::newRow("foreign") << QByteArray("XY-7") << 2 << false << "COM1 fail serial ";
    QTest::newRow("foreign renumbered") << QByteArray("XY-7") << 2 << true << "COM1 pass N-43";
  }
  void numberingOfHeldNumbers() {
    QFETCH(QByteArray, held);
    QFETCH(int, state);
    QFETCH(bool, renumber);
    QFETCH(QString, record);
    Bench bench("N-42", false, renumber);
    QString taken, error;
    QVERIFY(bench.store.TakeSerial("bench", "COM9", &taken, &error));
    QVERIFY(bench.store.SetState(taken, State(state), &error));
    Put(bench.terminal.Memory(), 2048, held);
    bench.station->Start();
    QVERIFY(bench.Run([&] { return bench.station->Finished(); }));
    QCOMPARE(bench.Record(), QStringList{record});
    const bool passed = record.contains("pass");
    const QByteArray number = passed ? record.mid(10).toLatin1() : held;  // the terminal's after
    QCOMPARE(bench.station->Passed(), int(passed));  // what the outcome line counts
    QCOMPARE(bench.terminal.Memory().Bytes(2048, 32).split('\0').first(), number);
    QCOMPARE(bench.terminal.Memory().Byte(4096 + 20), uint8_t(passed ? 'P' : 0));
    QVERIFY(!passed || bench.store.StateOf(number) == State::Used);
  }
  void loopUntilCtrlC() {
    Bench bench("N-100", true);
    bench.station->Start();
    QVERIFY(bench.Run([&] { return bench.station->Passed() == 1; }));
    bench.clock.RunFor(5s);  // the same terminal still attached: no second unit
    QCOMPARE(bench.Record(), QStringList{"COM1 pass N-100"});
    bench.link.AttachDevice(nullptr);  // taken away
    bench.clock.RunFor(3s);
    TerminalModel next;
    bench.link.AttachDevice(&next);
    QVERIFY(bench.Run([&] { return bench.station->CurrentStatus().step == Station::Step::Write; }));
    bench.clock.RunFor(100ms);
    bench.station->Stop();  // Ctrl-C mid-write
    QVERIFY(bench.Run([&] { return bench.station->Finished(); }));
    QCOMPARE(bench.Record(), (QStringList{"COM1 pass N-100", "COM1 fail write N-101"}));
    QCOMPARE(bench.store.StateOf("N-101"), State::Void);
  }
};

QTEST_GUILESS_MAIN(TestProduction)
#include "tst_production.moc"
