#pragma once
// Where the link shows what it is doing: the progress window in the program,
// standard error in the command line, a recorder in tests.

#include <string>

namespace quorlane {

class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Shows the window centred over the main window.
    virtual void showCentred() = 0;
    virtual void hide() = 0;
    // Sets the step text and repaints at once.
    virtual void ShowProgress(const std::string& step) = 0;
    // Sets the status text ("ACK", "Finished", "Timeout", "Repeat" or empty); no repaint.
    virtual void setStatus(const std::string& status) = 0;
    // Repaints the progress window, and the main window too when asked.
    virtual void repaint(bool alsoMainWindow) = 0;
};

// Shows nothing (for callers that want no progress).
class NullProgressView final : public ProgressView {
public:
    void showCentred() override {}
    void hide() override {}
    void ShowProgress(const std::string&) override {}
    void setStatus(const std::string&) override {}
    void repaint(bool) override {}
};

}  // namespace quorlane
