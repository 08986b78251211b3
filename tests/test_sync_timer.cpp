// The sync timer: long intervals are waited in pieces, ticks repeat without drift.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "sync_timer.h"

using quorlane::SyncTimer;

class TestSyncTimer : public QObject {
    Q_OBJECT
private slots:
    void longestIntervalIsCutIntoPieces();
    void zeroRunsAtTheMinimum();
    void shortPiecesReachTheDeadline();
    void ticksRepeatWithoutDrift();
    void stopEndsTheTicks();
    void ticksKeepTheBeatOfTheStart_data();
    void ticksKeepTheBeatOfTheStart();
    void storedPeriodsAreHeldToWhatOptionAccepts_data();
    void storedPeriodsAreHeldToWhatOptionAccepts();
};

namespace {

// A timer on a clock the test moves by hand, checking it every millisecond.
struct VirtualTimer {
    qint64 now = 1000000;
    SyncTimer timer;
    QSignalSpy ticks{&timer, &SyncTimer::timeout};
    VirtualTimer() {
        timer.setMinimumInterval(0);
        timer.setMaxPiece(1);
        timer.setTimeSource([this] { return now * 1000; });
    }
    // Moves the clock and lets the next piece notice.
    void moveTo(qint64 ms, int expectTicks) {
        now = ms;
        QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), expectTicks, 10000);
        QTest::qWait(20);  // and no more than that
        QCOMPARE(ticks.count(), expectTicks);
    }
};

// The clock moved to `at` ms past the start: the ticks seen by then, and the
// time left to the next one (-1: not looked at).
struct Move {
    qint64 at;
    int ticks;
    qint64 remainingMs = -1;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Move>)

// A one-minute timer whose ticks are noticed late.
void TestSyncTimer::ticksKeepTheBeatOfTheStart_data() {
    QTest::addColumn<QList<Move>>("moves");
    // A tick noticed 300 ms late (a busy machine) sets the next deadline from
    // the one just met, not from now: ticks stay on the beat of the start.
    QTest::newRow("a tick noticed late") << QList<Move>{{59999, 0}, {60300, 1, 59700}, {120000, 2, 60000}};
    // The machine slept from 10 s to 250 s past the start, over four ticks:
    // one tick comes at resume, the next on the old beat.
    QTest::newRow("one tick at resume after a sleep past ticks")
        << QList<Move>{{10000, 0}, {250000, 1, 50000}, {300000, 2}};
}

void TestSyncTimer::ticksKeepTheBeatOfTheStart() {
    QFETCH(QList<Move>, moves);
    VirtualTimer v;
    const qint64 start = v.now;
    v.timer.start(60000);
    for (const Move& move : moves) {
        v.moveTo(start + move.at, move.ticks);
        if (move.remainingMs >= 0) QCOMPARE(v.timer.remainingMs(), move.remainingMs);
    }
}

void TestSyncTimer::storedPeriodsAreHeldToWhatOptionAccepts_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<uint>("interval");
    QTest::newRow("5") << 5 << 300000u;
    QTest::newRow("70000") << 70000 << 4200000000u;
    QTest::newRow("71583, which would wrap to 12704 ms") << 71583 << 4200000000u;
    QTest::newRow("largest int") << 2147483647 << 4200000000u;
    QTest::newRow("negative") << -5 << 0u;
}

void TestSyncTimer::storedPeriodsAreHeldToWhatOptionAccepts() {
    QFETCH(int, minutes);
    QFETCH(uint, interval);
    QCOMPARE(SyncTimer::intervalForPeriod(minutes), interval);
}

void TestSyncTimer::longestIntervalIsCutIntoPieces() {
    // 70000 minutes: more than a QTimer's int can hold.
    SyncTimer timer;
    timer.start(4200000000u);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 4200000000u);
    QCOMPARE(timer.effectiveInterval(), 4200000000u);
    QVERIFY(timer.remainingMs() > 4199000000LL);
    QVERIFY(timer.remainingMs() <= 4200000000LL);
    QCOMPARE(timer.currentPieceMs(), SyncTimer::kMaxPieceMs);

    timer.start(0xFFFFFFFFu);
    QVERIFY(timer.remainingMs() > 4294000000LL);
    QCOMPARE(timer.currentPieceMs(), SyncTimer::kMaxPieceMs);
}

void TestSyncTimer::zeroRunsAtTheMinimum() {
    SyncTimer timer;
    timer.start(0);
    QCOMPARE(timer.interval(), 0u);
    QCOMPARE(timer.effectiveInterval(), SyncTimer::kMinimumIntervalMs);
    QVERIFY(timer.remainingMs() > 0);
    QCOMPARE(timer.currentPieceMs(), std::min<int>(SyncTimer::kMinimumIntervalMs, SyncTimer::kMaxPieceMs));
}

void TestSyncTimer::shortPiecesReachTheDeadline() {
    // Pieces of 5 ms against a 120 ms deadline: many pieces end before the
    // first tick, and none of them ticks early.
    SyncTimer timer;
    timer.setMinimumInterval(0);
    timer.setMaxPiece(5);
    QSignalSpy ticks(&timer, &SyncTimer::timeout);
    QElapsedTimer since;
    since.start();
    timer.start(120);
    QVERIFY(timer.currentPieceMs() <= 5);
    QVERIFY(ticks.wait(10000));
    QVERIFY(since.elapsed() >= 120);
    QCOMPARE(ticks.count(), 1);
}

void TestSyncTimer::ticksRepeatWithoutDrift() {
    // The n-th tick comes no sooner than n intervals after the start.
    SyncTimer timer;
    timer.setMinimumInterval(0);
    timer.setMaxPiece(7);
    QElapsedTimer since;
    QList<qint64> at;
    connect(&timer, &SyncTimer::timeout, this, [&] { at.append(since.elapsed()); });
    since.start();
    timer.start(40);
    QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 4, 10000);
    for (int i = 0; i < at.size(); ++i) QVERIFY2(at[i] >= 40 * (i + 1), qPrintable(QString::number(at[i])));
    QVERIFY(timer.isActive());
}

void TestSyncTimer::stopEndsTheTicks() {
    SyncTimer timer;
    timer.setMinimumInterval(0);
    timer.start(30);
    timer.stop();
    QVERIFY(!timer.isActive());
    QCOMPARE(timer.remainingMs(), 0);
    QCOMPARE(timer.currentPieceMs(), 0);
    QSignalSpy ticks(&timer, &SyncTimer::timeout);
    QVERIFY(!ticks.wait(100));
}

QTEST_GUILESS_MAIN(TestSyncTimer)
#include "test_sync_timer.moc"
