#pragma once
// The application object: the Qt application, the settings file this run
// uses, and the real clock, prompter, port and waiter the main window works
// with. It runs the main window until the operator closes it.

#include <QApplication>

#include "clock.h"
#include "profile.h"
#include "prompter.h"
#include "any_serial_port.h"
#include "settings_location.h"
#include "waiter.h"
#include "window_args.h"

namespace quorlane {

class CMainApp {
public:
    CMainApp(int& argc, char** argv);

    // Runs the main window modally; returns the program's exit status.
    int InitInstance();

private:
    QApplication m_app;
    WindowArgs m_args;
    SettingsLocation m_location;
    Profile m_profile;
    SystemClock m_clock;
    WidgetPrompter m_prompter;
    // Serves input while the link waits: the progress window's Cancel button
    // (every other window is blocked by it meanwhile).
    EventLoopWaiter m_waiter{EventLoopWaiter::UserInput::Served};
    AnySerialPort m_port{m_waiter};
};

}  // namespace quorlane
