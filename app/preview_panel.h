#pragma once
// A panel of the main window: the wall of clocks as the clock shows it now,
// one tile per Display entry in slot order, and beside it the state of this
// computer's clock, from which Sync sets the wall. Refreshed every second
// from the settings file.

#include <QGroupBox>

#include <functional>
#include <QTimer>
#include <vector>

class QLabel;
class QScrollArea;

namespace quorlane {

class Clock;
class Profile;
class WallView;

class PreviewPanel : public QGroupBox {
    Q_OBJECT
public:
    PreviewPanel(const Profile& profile, const Clock& clock, QWidget* parent = nullptr);

    // Reads the Display list, the cities, the format and the host clock again.
    void refresh();
    // Asked before each read of the settings: false while the file is gone,
    // and the wall then keeps what it showed rather than read the file as
    // empty.
    std::function<bool()> mayRead;
    // Shows what `profile` holds from now on (the window opened another settings file).
    void setProfile(const Profile& profile);
    // Marks on the wall the slots the clock is known not to hold as Send
    // would load them now (`notHeld`, by slot; slots past its end are not marked).
    void markNotHeld(const std::vector<bool>& notHeld);
    WallView* wall() const { return m_wall; }
    QLabel* hostClockLabel() const { return m_hostClock; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHostClock();
    // Fits the wall to the scroll area's viewport.
    void arrangeWall();

    const Profile* m_profile;
    const Clock& m_clock;
    QLabel* m_hostClock = nullptr;
    QScrollArea* m_scroll = nullptr;
    WallView* m_wall = nullptr;
    QTimer m_timer;
    std::vector<bool> m_notHeld;
};

}  // namespace quorlane
