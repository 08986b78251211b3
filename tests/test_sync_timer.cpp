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
};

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
    QCOMPARE(timer.currentPieceMs(), static_cast<int>(SyncTimer::kMinimumIntervalMs));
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
