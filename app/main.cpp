#include <QCoreApplication>
#include <iostream>

#include "main_app.h"
#include "window_args.h"

int main(int argc, char** argv) {
    // The help needs no display, so it is given before the window system starts.
    if (quorlane::asksForHelp(argc, argv)) {
        QCoreApplication core(argc, argv);
        return quorlane::printWindowHelp(std::cout);
    }
    quorlane::CMainApp app(argc, argv);
    return app.InitInstance();
}
