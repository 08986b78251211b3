#pragma once
// The progress window: a small frameless window over the main window with the
// step under way, "---", the status of the current transmission and a Cancel
// button. While it is shown it is modal and has the keyboard: its Cancel
// button, or Escape, is the one input taken while a device command runs.

#include <QWidget>

#include "progress_view.h"

class QLabel;
class QPushButton;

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

    // The step text as given (the label may show it shortened).
    QString stepText() const;
    QLabel* stepLabel() const { return m_staticProgress; }
    QString statusText() const;
    QPushButton* cancelButton() const { return m_btnCancel; }

signals:
    // The operator asked to stop the command (once per showing).
    void cancelRequested();

protected:
    // Escape does what Cancel does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_staticProgress = nullptr;  // the step text, shortened to fit
    QString m_step;                      // ... and as given
    QLabel* m_staticStatus = nullptr;    // "ACK", "Finished", "Timeout", "Repeat" or empty
    QPushButton* m_btnCancel = nullptr;
};

}  // namespace quorlane
