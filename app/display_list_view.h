#pragma once
// The Display list: the cities the clock shows, in the order it receives
// them. Every change made here (">>", and Up, Down or Delete on the list) goes
// to [City] Display at once, so the two always hold the same entries.

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "display_list.h"
#include "profile.h"

class QKeyEvent;

namespace quorlane {

// Where a list filled again puts its selection: on its first entry, or on the
// entry selected before where it still stands.
enum class FillSelection { First, Kept };

class DisplayListView : public QListWidget {
    Q_OBJECT
public:
    DisplayListView(Profile& profile, QWidget* parent);
    // Writes to `profile` from now on (the window opened another settings file).
    void setProfile(Profile& profile) { m_profile = &profile; }

    std::vector<std::string> entries() const;
    // Shows `names` (as read from [City] Display); writes nothing.
    void fill(const std::vector<std::string>& names, FillSelection selection);
    // ">>": appends `name`; the selection does not change.
    void append(const QString& name);
    // Removes the first entry naming `city` as the Delete key does, once the
    // running command has returned.
    void queueDeleteOf(const std::string& city);

    // Asked before Up, Down or Delete changes the list and the file; false
    // leaves both as they are (the caller has said why).
    std::function<bool()> mayChange;

signals:
    // Each write to [City] Display, for the window to report a failed one.
    void written(const quorlane::WriteResult& result);

protected:
    // Up, Down and Delete act first; the key then goes on to the list, which
    // moves the selection onto the moved entry.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void keyAction(DisplayKey key);
    // Brings the rows in line with `state`, touching only the rows that differ.
    void showState(const DisplayListState& state);
    // Selects `row`, or nothing when it is -1.
    void select(int row);

    Profile* m_profile;
};

}  // namespace quorlane
