#include "main_app.h"

#include <QAbstractEventDispatcher>
#include <QIcon>
#include <iostream>

#include "main_dlg.h"

namespace quorlane {

CMainApp::CMainApp(int& argc, char** argv)
    : m_app(argc, argv),
      m_args(parseWindowArgs(argc, argv)),
      m_location(chooseSettingsFile(m_args.settings, SettingsPlaces::ofThisProgram())),
      m_profile(m_location.path) {
    m_location.prepare(m_profile);
    m_profile.setCodePage(m_args.codePage);
    // The desktop entry and the window share the program's name and icon.
    QApplication::setDesktopFileName(QStringLiteral("quorlane"));
    // Each turn of the event loop reads one state of the file: one reread
    // per turn, not one per read (the window's other files do the same).
    m_profile.setRereadEveryRead(false);
}

int CMainApp::InitInstance() {
    if (!m_args.error.empty()) {
        std::cerr << "quorlane: " << m_args.error << "\nRun 'quorlane --help' for usage.\n";
        return 2;
    }
    CMainDlg dlg(m_profile, m_clock, m_prompter, m_port, m_waiter);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &dlg,
                     [&dlg] { dlg.rereadSettings(); });
    QApplication::setWindowIcon(dlg.m_hIcon);
    dlg.show();
    // Said over the window, before any change is tried.
    dlg.reportSettingsProblem(settingsFileProblem(m_location));
    if (const std::string problem = m_profile.encodingProblem(); !problem.empty())
        m_prompter.message(&dlg, QStringLiteral("Quorlane"), QString::fromStdString(problem), Prompter::Icon::Warning);
    // However the window closes (Escape or the close box), the program ends.
    dlg.exec();
    return 0;
}

}  // namespace quorlane
