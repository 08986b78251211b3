#include <QCoreApplication>
#include <langinfo.h>

#include <iostream>

#include "cli.h"
#include "clock.h"
#include "any_serial_port.h"
#include "journal_stream.h"
#include "waiter.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the serial port moves its bytes in the event loop
    quorlane::SystemClock clock;
    quorlane::EventLoopWaiter waiter;
    std::vector<std::string> args(argv + 1, argv + argc);
    // QCoreApplication has taken the locale from the environment.
    quorlane::CliEnv env{std::cout, std::cerr, quorlane::SettingsPlaces::ofThisProgram(), clock,
                         [&waiter] { return std::make_unique<quorlane::AnySerialPort>(waiter); }, waiter};
    env.terminalCodeset = nl_langinfo(CODESET);
    env.stderrIsJournal = quorlane::stderrIsJournal();
    return quorlane::runCli(args, env);
}
