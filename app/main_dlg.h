#pragma once
// The main window: the city box, the DST table, the Display list and every
// command. Handlers stay thin: read settings, call a core function, write
// settings, update a widget. Split over main_dlg.cpp (start-up, Display list,
// DST table), main_dlg_city.cpp (Add, Edit, Delete, per-year editor) and
// main_dlg_device.cpp (Send, Sync, timer, Option).

#include <QDialog>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <string>

#include <optional>
#include <vector>

#include "history_file.h"
#include "history_place.h"
#include "ms_comm.h"
#include "profile.h"
#include "prompter.h"
#include "port_list.h"
#include "sync_timer.h"

class QComboBox;
class QLabel;
class QToolButton;
class QFileSystemWatcher;
class QListWidget;
class QTimer;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorlane {

class CCityDlg;
class CProgressDlg;
class PreviewPanel;
class SettingsPathLine;
class Clock;
class Profile;
class Prompter;
class SerialPort;
class Waiter;
struct WriteResult;

class CMainDlg : public QDialog {
    Q_OBJECT
public:
    // Everything below the application object comes in from outside, so tests
    // give a temporary settings file, a pinned clock, a recording prompter, a
    // fake port and a virtual-time waiter.
    CMainDlg(Profile& profile, const Clock& clock, Prompter& prompter, SerialPort& port, Waiter& waiter,
             QWidget* parent = nullptr);
    ~CMainDlg() override;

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
    // Tells the operator why the settings file cannot serve ("path: reason");
    // nothing when `problem` is empty.
    void reportSettingsProblem(const std::string& problem);
    // Reads and writes a settings file that is not UTF-8 in `codePage` from
    // now on (0: the one its names suggest), stored as [File] CodePage.
    void OnEncoding(int codePage);
    // Where device commands are recorded: the user's history file, unless
    // `history` is given (tests).
    void useHistory(HistoryLog& history) { m_history = &history; }

    // The controls, named as the commands know them; tests reach them too.
    CProgressDlg* m_wndProgress = nullptr;
    QListWidget* m_listDisplay = nullptr;
    QTreeWidget* m_listDst = nullptr;
    QComboBox* m_comboCity = nullptr;
    CMSComm m_comm;
    QIcon m_hIcon;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnEdit = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnAddToDisplay = nullptr;
    QPushButton* m_btnSend = nullptr;
    QPushButton* m_btnSync = nullptr;
    QPushButton* m_btnOption = nullptr;
    QPushButton* m_btnCheck = nullptr;
    PreviewPanel* m_preview = nullptr;  // what the clock shows now
    SettingsPathLine* m_lineSettings = nullptr;  // the settings file in use
    PortLister m_listPorts = listSerialPorts;    // the ports Option offers; tests give their own
    SyncTimer m_syncTimer;  // timer id 1

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    // The options dialog and what its OK does; OnOption runs what it deferred.
    void runOptionDialog();
    // SyncClock, saying where it came from in the history.
    bool syncClockFrom(const char* origin);
    void setUpDstTable();
    void connectCommands();
    void OnInitDialog();
    // The text of the city box's selected entry (empty when none is selected,
    // whatever the text field holds).
    QString selectedCity() const;
    // Up, Down or Delete on the Display list (on each key-down, before the
    // list's own handling).
    void displayKeyAction(int key);
    // Queues a Delete key-down for the Display list, handled after the
    // current command returns.
    void queueDisplayDelete();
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
        // Ends the change early (before talking to the device, say), then shows the boxes.
        void release();

    private:
        CMainDlg& m_dlg;
        std::optional<Profile::Change> m_change;
        bool m_taken = false;
        bool m_released = false;
    };
    // Stores the city the editor returned at the end of [City] Name, with its
    // record and ten year entries, and selects it in the city box.
    void storeEditedCity(const CCityDlg& dlg);
    void setUpReload();
    void setUpEncoding();
    void showEncoding();
    void watchSettingsFile();
    void reloadFromFile();
    // The year entries and Zone key of a city the editor gave `zone`.
    void storeZone(const std::string& name, const std::string& zone);

    Profile& m_profile;
    const Clock& m_clock;
    Prompter& m_prompter;
    Waiter& m_waiter;
    HistoryFile m_historyFile{defaultHistoryFile()};
    HistoryLog* m_history = &m_historyFile;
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
    QLabel* m_labelEncoding = nullptr;      // what the file's text is read as, beside its path
    QToolButton* m_btnEncoding = nullptr;   // the code page chosen for it
    std::uint64_t m_seenOutsideChanges = 0;
};

}  // namespace quorlane
