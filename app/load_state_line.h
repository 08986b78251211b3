#pragma once
// A line under the preview: what the history says the clock holds. The last
// Send ("Loaded 13 Dec 2026 20:04 UTC, 41 of 41 acknowledged") and the last
// Sync ("Time set 20:04:30 UTC"); in the Send's place a warning when the
// clock's load is not known to match what Send would transmit now, saying
// what to do; a note when the history cannot be read or written; and
// History..., which lists the records of this settings file. Worked out
// again every second from the settings file and the history (read again only
// when it changed), and at once after a device command.

#include <functional>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "history_file.h"
#include "load_state.h"

class QLabel;
class QPushButton;

namespace quorlane {

class Clock;
class Profile;

class LoadStateLine : public QWidget {
    Q_OBJECT
public:
    LoadStateLine(const Profile& profile, const Clock& clock, QWidget* parent = nullptr);

    // Where the records are read from; none: the line shows nothing.
    void setHistory(HistoryLog* history);
    // Tells what the clock of `profile` holds from now on (the window opened another settings file).
    void setProfile(const Profile& profile);
    // Works the load state out again (the history is read again when it changed).
    void refresh();
    // Asked before each read of the settings, as the preview does.
    std::function<bool()> mayRead;
    // Why the history cannot be written; empty when it can.
    void setHistoryProblem(const QString& problem);
    // What is wrong with the settings file (it is gone), said before any
    // history problem; empty when nothing is.
    void setFileProblem(const QString& problem);
    // While this window's own device command runs, its Send's start is not
    // taken for one that did not finish: the line waits for the command's end.
    void setCommandRunning(bool running) { m_commandRunning = running; }

    const LoadState& state() const { return m_state; }
    // For each Display slot, whether the clock is known not to hold it as Send
    // would load it now: the last Send to it did not load it whole, or its
    // messages changed since. Empty when no Send to this clock is recorded.
    const std::vector<bool>& notHeldSlots() const { return m_notHeld; }
    QLabel* loadLabel() const { return m_load; }
    QLabel* syncLabel() const { return m_sync; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* historyButton() const { return m_history; }
    bool warns() const { return !m_state.matches(); }

signals:
    void historyRequested();
    void notHeldSlotsChanged(const std::vector<bool>& notHeld);

private:
    void show();

    const Profile* m_profile;
    const Clock& m_clock;
    HistoryLog* m_log = nullptr;
    std::string m_stamp;
    HistoryRead m_read;
    LoadState m_state;
    std::vector<bool> m_notHeld;
    QString m_writeProblem;
    QString m_fileProblem;
    bool m_commandRunning = false;
    QLabel* m_load = nullptr;
    QLabel* m_sync = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_history = nullptr;
    QTimer m_timer;
};

}  // namespace quorlane
