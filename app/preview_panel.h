#pragma once
// A panel of the main window showing, for each Display entry in slot order,
// the date and time the clock shows now, in its 12- or 24-hour format.
// Refreshed every second from the settings file.

#include <QGroupBox>
#include <QTimer>

class QTreeWidget;

namespace quorlane {

class Clock;
class Profile;

class PreviewPanel : public QGroupBox {
    Q_OBJECT
public:
    PreviewPanel(const Profile& profile, const Clock& clock, QWidget* parent = nullptr);

    // Reads the Display list, the cities and the format again.
    void refresh();
    QTreeWidget* lines() const { return m_lines; }

private:
    const Profile& m_profile;
    const Clock& m_clock;
    QTreeWidget* m_lines = nullptr;
    QTimer m_timer;
};

}  // namespace quorlane
