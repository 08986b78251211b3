// Following the settings file when another program changes it (the command
// line on a timer, a second window, an editor): the city box, the Display
// list, the DST table and the preview are read again, keeping the selection
// where it still exists. The window's own writes change nothing it shows, so
// they cause no reload.

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "display_list_view.h"
#include "load_state_line.h"
#include "main_dlg.h"
#include "preview_panel.h"
#include "profile.h"

namespace quorlane {

namespace {

// Changes come in bursts (a rename, then the folder's own change): one reload for them.
constexpr int kSettleMs = 100;

QString qtext(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void CMainDlg::setUpReload() {
    // The preview and the load-state line read the settings every second:
    // while the file is gone they keep what they showed, as the lists do,
    // rather than show the empty file a read would find.
    m_controls.preview->mayRead = [this] { return !noticeFileGone(); };
    m_controls.loadState->mayRead = [this] { return !noticeFileGone(); };
    m_watcher = new QFileSystemWatcher(this);
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(kSettleMs);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_reloadTimer, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_reloadTimer, qOverload<>(&QTimer::start));
    connect(m_reloadTimer, &QTimer::timeout, this, [this] { followOutsideChanges(); });
    m_seenOutsideChanges = m_profile->outsideChanges();
    m_fileSeen = m_profile->exists();
    watchSettingsFile();
}

void CMainDlg::rereadSettings() {
    if (!noticeFileGone()) m_profile->reread();
}

bool CMainDlg::noticeFileGone() {
    if (m_profile->exists()) {
        m_fileSeen = true;
        if (m_fileGone) leaveFileGone();
        return false;
    }
    if (!m_fileSeen || m_fileGone) return m_fileGone;
    // What was read last is kept: reads no longer go to the file until it is back.
    m_fileGone = true;
    m_rereadEveryRead = m_profile->rereadsEveryRead();
    m_profile->setRereadEveryRead(false);
    m_controls.loadState->setFileProblem(
        QStringLiteral("The settings file %1 is gone (moved or deleted by another program). The window shows it as "
                       "it was; Send, Sync and Option wait until it is back. %2")
            .arg(qtext(m_profile->path().string()), QString::fromLatin1(kWindowSettingsFileHint)));
    return true;
}

bool CMainDlg::refuseWhileGone(const QString& what) {
    if (!noticeFileGone()) return false;
    m_prompter.message(this, QStringLiteral("Quorlane"),
                       QStringLiteral("The settings file %1 is gone (moved or deleted by another program), so %2. Put "
                                      "the file back, or open another with Open...")
                           .arg(qtext(m_profile->path().string()), what),
                       Prompter::Icon::Warning);
    return true;
}

void CMainDlg::leaveFileGone() {
    m_fileGone = false;
    m_profile->setRereadEveryRead(m_rereadEveryRead);
    m_controls.loadState->setFileProblem({});
}

// The folder is watched because a program that replaces the file by a rename
// leaves a watch on the old file behind; the file itself for programs that
// write it in place. Either may appear later (the folder on the first write).
void CMainDlg::watchSettingsFile() {
    if (!m_watcher) return;
    const std::filesystem::path file = followLinks(m_profile->path());
    const QString folder = qtext(file.has_parent_path() ? file.parent_path().string() : std::string("."));
    const QString path = qtext(file.string());
    if (!m_watcher->directories().contains(folder) && QFileInfo::exists(folder)) m_watcher->addPath(folder);
    if (!m_watcher->files().contains(path) && QFileInfo::exists(path)) m_watcher->addPath(path);
}

void CMainDlg::followOutsideChanges() {
    watchSettingsFile();
    if (noticeFileGone()) return;
    // Not in the middle of a command or a dialog: what they work on must hold still.
    if (m_deviceBusy || QApplication::activeModalWidget()) {
        m_reloadTimer->start();
        return;
    }
    m_profile->reread();
    (void)m_profile->encoding();  // reads the file if it changed
    if (m_profile->outsideChanges() == m_seenOutsideChanges) return;
    m_seenOutsideChanges = m_profile->outsideChanges();
    reloadFromFile();
}

void CMainDlg::reloadFromFile() {
    QWidget* focus = QApplication::focusWidget();
    fillFromFile(FillSelection::Kept);
    m_controls.preview->refresh();
    showEncoding();
    if (focus) focus->setFocus();
}

}  // namespace quorlane
