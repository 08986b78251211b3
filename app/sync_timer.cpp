#include "sync_timer.h"

#include <algorithm>

namespace quorlane {

SyncTimer::SyncTimer(QObject* parent) : QObject(parent) {
    m_piece.setSingleShot(true);
    // Pieces end exactly where asked, so the tick is not late by a coarse
    // timer's slack on an hour-long piece.
    m_piece.setTimerType(Qt::PreciseTimer);
    connect(&m_piece, &QTimer::timeout, this, &SyncTimer::onPiece);
}

void SyncTimer::start(std::uint32_t intervalMs) {
    m_requested = intervalMs;
    m_clock.start();
    m_deadlineMs = effectiveInterval();
    schedule();
}

void SyncTimer::stop() {
    m_piece.stop();
    m_clock.invalidate();
}

bool SyncTimer::isActive() const { return m_piece.isActive(); }

std::uint32_t SyncTimer::effectiveInterval() const { return std::max(m_requested, m_minimum); }

qint64 SyncTimer::remainingMs() const {
    if (!isActive()) return 0;
    return std::max<qint64>(0, m_deadlineMs - m_clock.elapsed());
}

int SyncTimer::currentPieceMs() const { return isActive() ? m_piece.interval() : 0; }

void SyncTimer::schedule() {
    const qint64 remaining = std::max<qint64>(0, m_deadlineMs - m_clock.elapsed());
    m_piece.start(static_cast<int>(std::min<qint64>(remaining, m_maxPiece)));
}

void SyncTimer::onPiece() {
    const qint64 now = m_clock.elapsed();
    if (now < m_deadlineMs) {
        schedule();
        return;
    }
    // The next deadline counts from the previous one, so ticks do not drift;
    // ticks missed while the machine slept are not made up in a burst.
    const qint64 interval = effectiveInterval();
    if (interval > 0) {
        while (m_deadlineMs <= now) m_deadlineMs += interval;
    } else {
        m_deadlineMs = now;
    }
    schedule();
    emit timeout();
}

}  // namespace quorlane
