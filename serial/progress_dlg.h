#pragma once
// The progress window: a small frameless window over the main window with the
// step under way, "---" and the status of the current transmission.

#include <QWidget>

#include "progress_view.h"

class QLabel;

namespace quorlane {

class CProgressDlg : public QWidget, public ProgressView {
    Q_OBJECT
public:
    // Created hidden; `mainWindow` is the window it centres over and repaints with.
    explicit CProgressDlg(QWidget* mainWindow = nullptr);

    void showCentred() override;
    void hide() override;
    void ShowProgress(const std::string& step) override;
    void setStatus(const std::string& status) override;
    void repaint(bool alsoMainWindow) override;
    using QWidget::repaint;

    QString stepText() const;
    QString statusText() const;

private:
    QLabel* m_staticProgress = nullptr;  // the step text
    QLabel* m_staticStatus = nullptr;    // "ACK", "Finished", "Timeout", "Repeat" or empty
};

}  // namespace quorlane
