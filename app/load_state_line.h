#pragma once
// A line under the preview: what the history says the clock holds. The last
// Send ("Loaded 13 Dec 2026 20:04 UTC, 41 of 41 acknowledged") and the last
// Sync ("Time set 20:04:30 UTC"); in the Send's place a warning when the
// clock's load is not known to match what Send would transmit now, saying
// what to do; a note when the history cannot be read or written; and
// History..., which lists the records of this settings file.

#include <QWidget>

#include "clock.h"

class QLabel;
class QPushButton;

namespace quorlane {

struct LoadState;

class LoadStateLine : public QWidget {
    Q_OBJECT
public:
    explicit LoadStateLine(QWidget* parent = nullptr);

    // Shows `state` as of `now` (a Sync of another day shows its date).
    void showState(const LoadState& state, SysSeconds now);
    // Why the history cannot be read or written; empty when it can.
    void setHistoryProblem(const QString& problem);

    QLabel* loadLabel() const { return m_load; }
    QLabel* syncLabel() const { return m_sync; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* historyButton() const { return m_history; }
    bool warns() const { return m_warns; }

signals:
    void historyRequested();

private:
    QLabel* m_load = nullptr;
    QLabel* m_sync = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_history = nullptr;
    bool m_warns = false;
};

}  // namespace quorlane
