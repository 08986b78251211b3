#include "sync_timer.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "device_settings.h"

namespace quorlane {

qint64 SyncTimer::bootTimeUs() {
#ifdef CLOCK_BOOTTIME
    // Monotonic, and unlike CLOCK_MONOTONIC it counts the time asleep.
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0) return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
#endif
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint32_t SyncTimer::intervalForPeriod(int minutes) {
    return static_cast<std::uint32_t>(std::clamp(minutes, key::kPeriod.min, key::kPeriod.max)) * 60000u;
}

SyncTimer::SyncTimer(QObject* parent) : QObject(parent) {
    m_piece.setSingleShot(true);
    // Pieces end exactly where asked, so the tick is not late by a coarse
    // timer's slack.
    m_piece.setTimerType(Qt::PreciseTimer);
    connect(&m_piece, &QTimer::timeout, this, &SyncTimer::onPiece);
}

void SyncTimer::start(std::uint32_t intervalMs) {
    m_requested = intervalMs;
    m_deadlineUs = m_now() + qint64(effectiveInterval()) * 1000;
    schedule();
}

void SyncTimer::stop() { m_piece.stop(); }

bool SyncTimer::isActive() const { return m_piece.isActive(); }

std::uint32_t SyncTimer::effectiveInterval() const { return std::max(m_requested, m_minimum); }

qint64 SyncTimer::remainingMs() const { return isActive() ? leftMs() : 0; }

qint64 SyncTimer::leftMs() const { return std::max<qint64>(0, (m_deadlineUs - m_now() + 999) / 1000); }

int SyncTimer::currentPieceMs() const { return isActive() ? m_piece.interval() : 0; }

void SyncTimer::schedule() { m_piece.start(static_cast<int>(std::min<qint64>(leftMs(), m_maxPiece))); }

void SyncTimer::onPiece() {
    const qint64 now = m_now();
    if (now < m_deadlineUs) {
        schedule();
        return;
    }
    // The next deadline counts from the previous one, not from now, so ticks
    // do not drift; ticks missed while the machine slept are not made up in
    // a burst: one tick now, the next on the old beat.
    const qint64 interval = qint64(effectiveInterval()) * 1000;
    if (interval > 0) {
        m_deadlineUs += (now - m_deadlineUs) / interval * interval + interval;
    } else {
        m_deadlineUs = now;
    }
    schedule();
    emit timeout();
}

}  // namespace quorlane
