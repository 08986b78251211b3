#pragma once
// The periodic sync timer. Intervals up to 2^32 - 1 ms (70000 minutes is
// 4,200,000,000 ms) are longer than a QTimer can hold, so the wait is cut into
// pieces against a monotonic deadline. An interval of 0 runs at one minute.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>

namespace quorlane {

class SyncTimer : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint32_t kMinimumIntervalMs = 60000;
    // The longest single wait handed to the underlying QTimer.
    static constexpr int kMaxPieceMs = 3600000;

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

    // Lower bounds for tests that run on short intervals and short pieces.
    void setMinimumInterval(std::uint32_t ms) { m_minimum = ms; }
    void setMaxPiece(int ms) { m_maxPiece = ms > 0 ? ms : 1; }

signals:
    void timeout();

private:
    void schedule();
    void onPiece();

    QTimer m_piece;
    QElapsedTimer m_clock;
    std::uint32_t m_requested = 0;
    qint64 m_deadlineMs = 0;  // on m_clock
    std::uint32_t m_minimum = kMinimumIntervalMs;
    int m_maxPiece = kMaxPieceMs;
};

}  // namespace quorlane
