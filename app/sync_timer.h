#pragma once
// The periodic sync timer. It keeps time on a clock that runs on while the
// machine sleeps, so after a suspend past a tick one sync comes at resume
// rather than a full period late; each deadline counts from the previous one,
// so ticks do not drift. A QTimer's own time stops during a suspend, so the
// wait is cut into short pieces, each checked against the deadline; intervals
// up to 2^32 - 1 ms (70000 minutes is 4,200,000,000 ms) fit. An interval of 0
// runs at one minute.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace quorlane {

class SyncTimer : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint32_t kMinimumIntervalMs = 60000;
    // The longest single wait handed to the underlying QTimer: how late a
    // tick may come after the machine wakes.
    static constexpr int kMaxPieceMs = 10000;

    // Microseconds on a clock that keeps running while the machine sleeps.
    using TimeSource = std::function<qint64()>;
    static qint64 bootTimeUs();

    // The interval for a stored [Auto] Period: minutes held to 0..70000, so a
    // hand-edited value cannot wrap around in 32 bits.
    static std::uint32_t intervalForPeriod(int minutes);

    explicit SyncTimer(QObject* parent = nullptr);
    // (Re)starts with the interval in milliseconds; the first tick comes one
    // full interval from now.
    void start(std::uint32_t intervalMs);
    void stop();
    bool isActive() const;
    // The interval as asked (before the minimum is applied).
    std::uint32_t interval() const { return m_requested; }
    // The interval actually used.
    std::uint32_t effectiveInterval() const;
    // Milliseconds until the next tick (0 when inactive or due).
    qint64 remainingMs() const;
    // The wait of the piece now running (0 when inactive).
    int currentPieceMs() const;

    // For tests: short intervals and pieces, and a clock they move by hand.
    void setMinimumInterval(std::uint32_t ms) { m_minimum = ms; }
    void setMaxPiece(int ms) { m_maxPiece = ms > 0 ? ms : 1; }
    void setTimeSource(TimeSource source) { m_now = std::move(source); }

signals:
    void timeout();

private:
    void schedule();
    void onPiece();

    QTimer m_piece;
    // The time left, in whole milliseconds rounded up (a tick is never early).
    qint64 leftMs() const;

    TimeSource m_now = &SyncTimer::bootTimeUs;
    std::uint32_t m_requested = 0;
    qint64 m_deadlineUs = 0;  // on m_now
    std::uint32_t m_minimum = kMinimumIntervalMs;
    int m_maxPiece = kMaxPieceMs;
};

}  // namespace quorlane
