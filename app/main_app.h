#pragma once
// The application object: the Qt application, the settings file beside the
// executable, and the real clock, prompter, port and waiter the main window
// works with. It runs the main window until the operator closes it.

#include <QApplication>
#include <filesystem>

#include "clock.h"
#include "profile.h"
#include "prompter.h"
#include "qt_serial_port.h"
#include "waiter.h"

namespace quorlane {

class CMainApp {
public:
    CMainApp(int& argc, char** argv);

    // Runs the main window modally; returns the program's exit status.
    int InitInstance();

    // Setting.ini in the executable's directory.
    static std::filesystem::path settingsPath();

private:
    QApplication m_app;
    Profile m_profile;
    SystemClock m_clock;
    WidgetPrompter m_prompter;
    QtSerialPort m_port;
    // Serves input while the link waits: the progress window's Cancel button
    // (every other window is blocked by it meanwhile).
    EventLoopWaiter m_waiter{EventLoopWaiter::UserInput::Served};
};

}  // namespace quorlane
