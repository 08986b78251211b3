#pragma once
// The main window as the window tests build it: over its own settings file, on
// a pinned clock, with a recording prompter, a scripted port and a waiter on
// virtual time.

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "display_list_view.h"
#include "dst_table_view.h"
#include "fixed_clock.h"
#include "device_fakes.h"
#include "main_dlg.h"
#include "pinned_clock.h"
#include "profile.h"
#include "recording_prompter.h"
#include "settings_location.h"
#include "temp_settings.h"

class QTreeWidgetItem;

namespace quorlane::test {

struct MainDlgOptions {
    // The settings file's bytes; none: there is no file.
    std::optional<std::string> content = std::nullopt;
    FileWriter writer = writeFileAtomically;
    // The pinned clock, and the host's zone as its offset from UTC.
    SysSeconds now = kMarch2007;
    std::chrono::seconds utcOffset = std::chrono::hours{8};
    // With a device the port answers as its script says; without one,
    // opening it fails as it does with nothing plugged in.
    bool device = false;
    bool showDialogs = true;
    // Another settings file than the temporary one, set up and written as the
    // program does with it (content and writer are then not used).
    std::optional<SettingsLocation> location = std::nullopt;
};

class MainDlgRig {
public:
    explicit MainDlgRig(MainDlgOptions options = {});
    explicit MainDlgRig(std::string content) : MainDlgRig(MainDlgOptions{.content = std::move(content)}) {}
    ~MainDlgRig();
    MainDlgRig(const MainDlgRig&) = delete;
    MainDlgRig& operator=(const MainDlgRig&) = delete;

    TempSettings settings;
    Profile profile;
    FixedClock clock;
    RecordingPrompter prompter;
    FakePort port;
    VirtualWaiter waiter;
    std::unique_ptr<CMainDlg> dlg;

    // The window's buttons, preview and settings file line.
    const MainDlgControls& controls() const { return dlg->controls(); }

    // The stored value, "?" when missing.
    std::string get(const std::string& section, const std::string& key) const;

    QStringList cityBox() const;
    // The item at the city box's current index ("" with none), and the text its field shows.
    QString selectedCity() const;
    QString cityText() const;
    void selectCity(const QString& name);
    QStringList displayList() const;
    // The first selected row of the Display list, -1 with none.
    int selectedDisplayRow() const;
    // The DST table's row whose first column reads `text`, or null.
    QTreeWidgetItem* dstRow(const QString& text) const;

    // Adds a city through the city editor, as the Add button does, typing only its name.
    void addCity(const QString& name);
};

// A city editor step that keeps what the editor opened with and changes only the name.
RecordingPrompter::Step typeName(const QString& name);

}  // namespace quorlane::test
