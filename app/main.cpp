#include "main_app.h"

int main(int argc, char** argv) {
    quorlane::CMainApp app(argc, argv);
    return app.InitInstance();
}
