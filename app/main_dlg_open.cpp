// Opening another clock's settings file without restarting. The Open...
// button beside the settings path asks for a file; its menu offers the files
// opened last. The window then reads, watches, locks, syncs and records that
// file as it did the first. A device command holds its file: Open waits for
// its end.

#include <QAction>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <system_error>

#include "accessible_names.h"
#include "display_list_view.h"
#include "load_state_line.h"
#include "main_dlg.h"
#include "preview_panel.h"
#include "settings_location.h"
#include "settings_path_line.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

const QString kOpenCaption = QStringLiteral("Open Settings");

QString shownPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

// Whether two paths name one file (through links, or as written when either is missing).
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return ec ? a == b : same;
}

// Why `location` cannot be opened ("path: reason"), or empty.
std::string openProblem(const SettingsLocation& location) {
    std::error_code ec;
    if (!fs::exists(location.path, ec) && !ec) return location.path.string() + ": no such file";
    return settingsFileProblem(location);
}

}  // namespace

void CMainDlg::setUpOpen() {
    addOpenButton(m_controls);
    QToolButton* button = m_controls.openButton;
    button->setMenu(new QMenu(button));
    connect(button->menu(), &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
    connect(button, &QToolButton::clicked, this, [this] { OnOpen(); });
}

void CMainDlg::fillRecentMenu() {
    QMenu* menu = m_controls.openButton->menu();
    menu->clear();
    const std::vector<fs::path> files = m_recent.read();
    if (files.empty()) menu->addAction(QStringLiteral("No settings file opened yet"))->setEnabled(false);
    // A long path is shortened in its middle, never making the menu wider
    // than the screen; the whole is its tooltip.
    menu->setToolTipsVisible(true);
    for (const fs::path& file : files) {
        QAction* action = menu->addAction(shortenedName(shownPath(file), 90));
        action->setToolTip(shownPath(file));
        action->setCheckable(true);
        action->setChecked(sameFile(file, m_profile->path()));
        connect(action, &QAction::triggered, this, [this, file] { openSettingsFile(file); });
    }
}

bool CMainDlg::mayOpen() {
    if (!m_deviceBusy && m_fileChanges == 0) return true;
    m_prompter.message(this, kOpenCaption,
                       QStringLiteral("Another settings file can be opened once the command under way has ended."),
                       Prompter::Icon::Warning);
    return false;
}

void CMainDlg::OnOpen() {
    if (!mayOpen()) return;
    const fs::path current = m_profile->path();
    const QString chosen =
        m_prompter.fileToOpen(this, {kOpenCaption, shownPath(current.parent_path()),
                                     QStringLiteral("Settings files (*.ini *.INI);;All files (*)"), true});
    if (chosen.isEmpty()) return;
    std::error_code ec;
    if (!fs::exists(toFilesystemPath(chosen), ec) && !ec && !startNewFile(chosen)) return;
    openSettingsFile(toFilesystemPath(chosen));
}

bool CMainDlg::startNewFile(const QString& file) {
    if (!m_prompter.ask(this, kOpenCaption,
                        QStringLiteral("There is no settings file %1.\n\nStart a new, empty settings file there? The "
                                       "window then shows it, with no cities yet.")
                            .arg(file)))
        return false;
    // Made empty now, so it is there to be opened and listed; never over a
    // file that appeared meanwhile.
    QFile made(file);
    if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
    m_prompter.message(this, kOpenCaption,
                       QStringLiteral("The settings file could not be made.\n\n%1: %2\n\nThe window keeps %3.")
                           .arg(file, made.errorString(), shownPath(m_profile->path())),
                       Prompter::Icon::Warning);
    return false;
}

bool CMainDlg::openSettingsFile(const fs::path& file) {
    if (!mayOpen()) return false;
    std::error_code ec;
    const fs::path whole = fs::absolute(file, ec);
    const SettingsLocation location{ec ? file : whole, SettingsLocation::Source::Named};
    if (sameFile(location.path, m_profile->path())) return true;
    // The file the window started with keeps what this run set for it (--codepage).
    const bool back = sameFile(location.path, m_startProfile.path());
    std::unique_ptr<Profile> opened;
    if (!back) {
        opened = std::make_unique<Profile>(location.path);
        location.prepare(*opened);
        opened->setFailureHint(kWindowSettingsFileHint);
        opened->setRereadEveryRead(m_startProfile.rereadsEveryRead());
    }
    std::string problem = openProblem(location);
    if (problem.empty()) problem = (back ? m_startProfile : *opened).readError();
    if (!problem.empty()) {
        m_prompter.message(this, kOpenCaption,
                           QStringLiteral("The settings file cannot be opened.\n\n%1\n\nThe window keeps %2.")
                               .arg(QString::fromStdString(problem), shownPath(m_profile->path())),
                           Prompter::Icon::Warning);
        return false;
    }
    const fs::path left = m_profile->path();
    Profile& next = back ? m_startProfile : *opened;
    useSettingsFile(next, std::move(opened));
    if (const std::string problem = m_profile->encodingProblem(); !problem.empty())
        m_prompter.message(this, kOpenCaption, QString::fromStdString(problem), Prompter::Icon::Warning);
    WriteResult kept = m_recent.add(left);
    if (kept) kept = m_recent.add(location.path);
    if (!kept)
        m_prompter.message(this, kOpenCaption,
                           QStringLiteral("The list of settings files opened last could not be saved.\n\n%1")
                               .arg(QString::fromStdString(kept.error)),
                           Prompter::Icon::Warning);
    return true;
}

void CMainDlg::useSettingsFile(Profile& next, std::unique_ptr<Profile> owned) {
    // Nothing of the file left carries over: its timer, a tick it owed, a reload it had coming.
    m_syncTimer.stop();
    m_syncPending = false;
    m_reloadTimer->stop();
    if (m_fileGone) leaveFileGone();  // the file left reads as before, should the window go back to it
    m_profile = &next;
    m_comm.setProfile(next);
    m_listDisplay->setProfile(next);
    m_controls.preview->setProfile(next);
    m_controls.loadState->setProfile(next);
    m_openedProfile = std::move(owned);  // only now that nothing reads the file left

    m_controls.settingsLine->setPath(shownPath(next.path()));
    fillFromFile(FillSelection::First);
    showEncoding();
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty()) m_watcher->removePaths(watched);
    watchSettingsFile();
    m_seenOutsideChanges = next.outsideChanges();  // what it holds now is what the window shows
    m_fileSeen = next.exists();
    startSyncTimer();
}

}  // namespace quorlane
