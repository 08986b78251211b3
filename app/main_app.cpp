#include "main_app.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QIcon>

#include "main_dlg.h"

namespace quorlane {

CMainApp::CMainApp(int& argc, char** argv) : m_app(argc, argv), m_profile(settingsPath()) {
    // The desktop entry and the window share the program's name and icon.
    QApplication::setDesktopFileName(QStringLiteral("quorlane"));
    // Each turn of the event loop reads one state of the file: one check that
    // it changed per turn, not one per read.
    m_profile.setFreshness(Profile::Freshness::OnRefresh);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &m_app,
                     [this] { m_profile.refresh(); });
}

std::filesystem::path CMainApp::settingsPath() {
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Setting.ini"));
#ifdef _WIN32
    return std::filesystem::path(file.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(file).toStdString());
#endif
}

int CMainApp::InitInstance() {
    CMainDlg dlg(m_profile, m_clock, m_prompter, m_port, m_waiter);
    QApplication::setWindowIcon(dlg.m_hIcon);
    // However the window closes (Escape or the close box), the program ends.
    dlg.exec();
    return 0;
}

}  // namespace quorlane
