#pragma once
// The main window: the city box, the DST table, the Display list and every
// command. Handlers stay thin: read settings, call a core function, write
// settings, update a widget. The commands are spread over main_dlg*.cpp, a
// file per kind; main_dlg_layout.cpp makes the controls.

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history_file.h"
#include "history_place.h"
#include "main_dlg_layout.h"
#include "ms_comm.h"
#include "port_list.h"
#include "profile.h"
#include "prompter.h"
#include "recent_files.h"
#include "sync_timer.h"

class QComboBox;
class QFileSystemWatcher;
class QTimer;
class QTreeWidgetItem;

namespace quorlane {

// Said in the window wherever the settings file cannot be read or written.
inline constexpr const char* kWindowSettingsFileHint = "To use another settings file, choose it with Open...";

class CCityDlg;
class CProgressDlg;
class Clock;
class DisplayListView;
class DstTableView;
class HistoryDlg;
class SerialPort;
class Waiter;
struct DeviceContext;
struct WriteResult;
enum class FillSelection;

class CMainDlg : public QDialog {
    Q_OBJECT
public:
    // Everything below the application object comes in from outside, so tests
    // give a temporary settings file, a pinned clock, a recording prompter, a
    // fake port and a virtual-time waiter. `profile` is the file the window
    // starts with; another one it opens, it owns.
    CMainDlg(Profile& profile, const Clock& clock, Prompter& prompter, SerialPort& port, Waiter& waiter,
             QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The settings file in use: the one the window started with, or the one it opened since.
    Profile& profile() const { return *m_profile; }

    // Commands (the window's buttons, keys and timer lead here).
    void ShowDstTable();
    void OnAddToDisplay();
    void OnAddCity();
    void OnEditCity();
    void OnDeleteCity();
    void OnDstListDblClk(QTreeWidgetItem* item);
    void OnSend();
    void OnSync();
    void OnOption();
    void OnTimer(int id);
    bool SyncClock();
    // Compares the cities taken from a time zone with their zones.
    void OnCheck();
    // Reads the lists, the DST table and the preview again when another
    // program changed the settings file (run after the file watcher fired).
    void followOutsideChanges();
    // Rereads the settings file for the next turn of the event loop, unless
    // it is gone: the window then keeps what it showed (fileGone()).
    void rereadSettings();
    // The settings file in use was moved away or deleted since the window
    // read it: the window keeps what it showed and refuses device commands
    // until the file is back or another one is opened.
    bool fileGone() const { return m_fileGone; }
    // Tells the operator why the settings file cannot serve ("path: reason");
    // nothing when `problem` is empty.
    void reportSettingsProblem(const std::string& problem);
    // Reads and writes a settings file that is not UTF-8 in `codePage` from
    // now on (0: the one its names suggest), stored as [File] CodePage.
    void OnEncoding(int codePage);
    // History...: the records of this settings file, newest first.
    void OnHistory();
    // Where device commands are recorded and the clock's load state is read
    // from: the user's history file, unless `history` is given (tests).
    void useHistory(HistoryLog& history);
    // Open...: another clock's settings file, chosen in a file dialog; a new
    // name starts a new, empty file there once the operator agrees.
    void OnOpen();
    // Reads, shows, watches and syncs `file` from now on, as the window does
    // the file it starts with, and puts it first among the files opened
    // last. Refused (with a box) while a device command runs or when the file
    // cannot be read; returns whether `file` is now in use.
    bool openSettingsFile(const std::filesystem::path& file);
    // Keeps the files opened last in `listFile` instead of the user's state folder (tests).
    void useRecentFiles(std::filesystem::path listFile) { m_recent = RecentFiles(std::move(listFile)); }

    // The controls, named as the commands know them; tests reach them too.
    CProgressDlg* m_wndProgress = nullptr;
    DisplayListView* m_listDisplay = nullptr;
    DstTableView* m_listDst = nullptr;
    QComboBox* m_comboCity = nullptr;
    CMSComm m_comm;
    QIcon m_hIcon;
    PortLister m_listPorts = listSerialPorts;  // the ports Option offers; tests give their own
    SyncTimer m_syncTimer;                     // timer id 1
    // The buttons, the preview and the settings file's line.
    const MainDlgControls& controls() const { return m_controls; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectCommands();
    void OnInitDialog();
    // The city box, the Display list and the DST table from the settings file.
    void fillFromFile(FillSelection selection);
    // The city the box shows: the entry its text names (in any letter case),
    // -1 when the text names no city. Typed text is what the operator sees, so
    // the commands act on it, never on an entry selected before.
    int shownCityIndex() const;
    // That entry's text, empty when the text names no city.
    QString selectedCity() const;
    // Fills the DST table for the shown city; ShowDstTable also gives it the focus.
    void showDstRows();
    // Shows a box naming the file and the reason when a settings write failed.
    // Returns whether the write succeeded.
    bool checkWrite(const WriteResult& result);
    // A box of a command; kept until the command's FileChange is over, so no
    // other program waits for the lock while the operator reads it.
    void tell(const QString& caption, const QString& text, Prompter::Icon icon);

    // A command's change of the settings file: holds the lock beside the file
    // (other programs' changes wait, and none comes between this command's
    // reads and writes) and keeps the command's boxes until it is over.
    class FileChange {
    public:
        explicit FileChange(CMainDlg& dlg);
        ~FileChange() { release(); }
        FileChange(const FileChange&) = delete;
        FileChange& operator=(const FileChange&) = delete;
        // Whether the lock was taken (when not, the box saying why is kept).
        explicit operator bool() const { return m_taken; }
        // Stores the command's writes in one go; a box says why when they
        // could not be (and none was stored). False also after a write that
        // failed, whose box is already kept.
        bool commit();
        // Ends the change early (before talking to the device, say), storing
        // what was not yet, then shows the boxes.
        void release();

    private:
        CMainDlg& m_dlg;
        std::optional<Profile::Change> m_change;
        bool m_taken = false;
        bool m_released = false;
    };
    // Whether another city already has `name` (any letter case); says so when it has.
    bool nameTaken(const std::string& name);
    // Stores the city the editor returned at the end of [City] Name, with its
    // record and ten year entries, and once they are stored selects it in the
    // city box. Returns whether they were stored.
    bool storeEditedCity(const CCityDlg& dlg, FileChange& change);
    // The year entries and Zone key of a city the editor gave `zone`.
    void storeZone(const std::string& name, const std::string& zone);

    // What becomes of a sync tick that comes while a device command runs.
    enum class TickAfter { Run, RunIfTimerOn, Drop };
    // Runs `command` holding the port, result box included; returns false,
    // running nothing, when another command holds it.
    bool runDeviceCommand(TickAfter tick, const std::function<void()>& command);
    // Gives `use` the port, the progress window, this window's result boxes
    // and the history, recording the command as coming from `origin`.
    void withDevice(const char* origin, const std::function<void(DeviceContext&)>& use);
    // SyncClock, recorded as coming from `origin`.
    bool syncClockFrom(const char* origin);
    // The options dialog and what its OK does.
    void runOptionDialog();

    void setUpReload();
    void watchSettingsFile();
    // Whether the file in use is gone (it was there, and is no longer);
    // enters or leaves that state as the file went or came back.
    bool noticeFileGone();
    // Leaves the state of a file gone, the profile reading it as before.
    void leaveFileGone();
    // While the file is gone, says that `what` waits for it and returns true:
    // a write would make a new file holding only that change.
    bool refuseWhileGone(const QString& what);
    // Refreshes the lists (and what depends on them) from the file after a
    // failed save, so they show what the file holds, not the change it lacks.
    void showFileAfterFailedSave();
    void reloadFromFile();
    void setUpEncoding();
    void showEncoding();
    void setUpOpen();
    // The Open... button's menu: the files opened last, the one in use checked.
    void fillRecentMenu();
    // Whether another file may be opened now; says why not when it may not.
    bool mayOpen();
    // Asks, then makes `file` as an empty settings file; whether it was made.
    bool startNewFile(const QString& file);
    // Puts `next` in use everywhere the window reads the settings file;
    // `owned` is it when the window opened it (the file left is let go).
    void useSettingsFile(Profile& next, std::unique_ptr<Profile> owned);
    // The sync timer as the file's [Auto] says.
    void startSyncTimer();

    Profile* m_profile;  // in use: m_startProfile or *m_openedProfile
    Profile& m_startProfile;
    std::unique_ptr<Profile> m_openedProfile;
    RecentFiles m_recent{RecentFiles::defaultListFile()};
    const Clock& m_clock;
    Prompter& m_prompter;
    Waiter& m_waiter;
    HistoryFile m_historyFile{defaultHistoryFile()};
    HistoryLog* m_history = &m_historyFile;
    MainDlgControls m_controls;
    QPointer<HistoryDlg> m_historyDlg;  // History... while it is open
    bool m_deviceBusy = false;   // a device command holds the port
    bool m_syncPending = false;  // a timer tick came while the port was held
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_reloadTimer = nullptr;
    int m_fileChanges = 0;  // FileChanges in force
    struct KeptBox {
        QString caption, text;
        Prompter::Icon icon;
    };
    std::vector<KeptBox> m_keptBoxes;
    std::uint64_t m_seenOutsideChanges = 0;
    bool m_fileSeen = false;      // the file in use existed when last looked at
    bool m_fileGone = false;      // ... and is gone now
    bool m_rereadEveryRead = true;  // the profile's setting, kept while the file is gone
    bool m_refillOwed = false;    // a save failed inside a FileChange: refill once it is over
};

}  // namespace quorlane
