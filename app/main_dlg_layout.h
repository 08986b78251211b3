#pragma once
// The main window's controls and their places: the City and Display groups
// side by side with ">>" between them, the wall of clocks, the command
// buttons and the line naming the settings file; sized and spaced in dialog
// units, in the tab order of the original template.

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QToolButton;

namespace quorlane {

class Clock;
class DisplayListView;
class DstTableView;
class LoadStateLine;
class PreviewPanel;
class Profile;
class SettingsPathLine;

// The controls beyond the three lists the window's commands work on.
struct MainDlgControls {
    QPushButton* addCity = nullptr;
    QPushButton* editCity = nullptr;
    QPushButton* deleteCity = nullptr;
    QPushButton* addToDisplay = nullptr;  // ">>"
    QPushButton* send = nullptr;
    QPushButton* sync = nullptr;
    QPushButton* option = nullptr;
    QPushButton* check = nullptr;
    PreviewPanel* preview = nullptr;          // what the clock shows now
    LoadStateLine* loadState = nullptr;       // under it: what the clock was last given, and History...
    SettingsPathLine* settingsLine = nullptr;  // the settings file in use
    QLabel* encodingLabel = nullptr;           // what the file's text is read as, beside its path
    QToolButton* encodingButton = nullptr;     // the code page chosen for it
    QToolButton* openButton = nullptr;         // Open...: another clock's settings file; its menu the files opened last
};

// What layOutMainDlg made: the three lists CMainDlg names, and the rest.
struct MainDlgLayout {
    QComboBox* cityBox = nullptr;
    DstTableView* dstTable = nullptr;
    DisplayListView* displayList = nullptr;
    MainDlgControls controls;  // the encoding label and button come later
};

// Builds the window's controls into `dlg` and lays them out.
MainDlgLayout layOutMainDlg(QDialog& dlg, Profile& profile, const Clock& clock);

// Puts the encoding label and button at the end of the settings line. Called
// once the window has its first size: counted in it, the button (taller than
// the line) would make the window open taller than it always has.
void addEncodingControls(MainDlgControls& controls);

// Puts the Open... button at the end of the settings line (for the same reason, as late).
void addOpenButton(MainDlgControls& controls);

// Tab goes on from Option through Check, the wall, History... and the
// settings line's buttons; set once they are all made.
void setLastTabOrder(const MainDlgControls& controls);

}  // namespace quorlane
