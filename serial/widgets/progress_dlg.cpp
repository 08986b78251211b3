#include "progress_dlg.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "dialog_units.h"

namespace quorlane {

namespace {

QLabel* centredLabel(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

CProgressDlg::CProgressDlg(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint) {
    // Every other window is blocked while a command runs, so that the event
    // loop the link waits in can serve this window's Cancel button.
    setWindowModality(Qt::ApplicationModal);
    // It has no caption to read; a screen reader is told what it is.
    setWindowTitle(QStringLiteral("Progress"));
    setAccessibleName(QStringLiteral("Progress"));
    const DialogUnits units(font());
    setFixedSize(units.rect(0, 0, 227, 23).size());

    auto* frame = new QFrame(this);  // the dialog frame of a window without a caption
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setGeometry(rect());

    m_staticProgress = centredLabel(this, QString(), units.rect(10, 5, 119, 13));
    centredLabel(this, QStringLiteral("---"), units.rect(129, 5, 9, 13));
    m_staticStatus = centredLabel(this, QString(), units.rect(138, 5, 39, 13));

    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setGeometry(units.rect(180, 4, 40, 15));
    // The window itself has the keyboard when it appears, so a key the
    // operator meant for another window (a timed Sync can come in the middle
    // of typing) cancels nothing; Tab takes the focus to Cancel, where Space
    // presses it. Escape cancels from anywhere in the window.
    setFocusPolicy(Qt::TabFocus);
    m_btnCancel->setAutoDefault(false);
    m_btnCancel->setFocusPolicy(Qt::TabFocus);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        m_btnCancel->setEnabled(false);  // taken: the command stops after the message in flight
        emit cancelRequested();
    });
}

void CProgressDlg::showCentred() {
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    QRect placed(QPoint(), size());
    placed.moveCenter(area.center());
    move(placed.topLeft());
    m_btnCancel->setEnabled(true);
    show();
    raise();
    // Every other window is blocked meanwhile, so the keyboard comes here
    // (Escape, or Space on Cancel); the main window gets it back on hide.
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    QWidget::repaint();
}

void CProgressDlg::hide() {
    const bool hadKeyboard = isActiveWindow();
    QWidget::hide();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr; hadKeyboard && main && main->isVisible())
        main->activateWindow();
}

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_btnCancel->isEnabled()) m_btnCancel->click();
}

void CProgressDlg::ShowProgress(const std::string& step) {
    // A step naming a very long city is cut in its middle to fit; the whole
    // is in the tooltip and told to a screen reader.
    m_step = QString::fromStdString(step);
    m_staticProgress->setText(
        m_staticProgress->fontMetrics().elidedText(m_step, Qt::ElideMiddle, m_staticProgress->width()));
    m_staticProgress->setToolTip(m_step);
    m_staticProgress->setAccessibleName(m_step);
    QWidget::repaint();
}

void CProgressDlg::setStatus(const std::string& status) {
    m_staticStatus->setText(QString::fromStdString(status));
}

void CProgressDlg::repaint(bool alsoMainWindow) {
    QWidget::repaint();
    if (alsoMainWindow && parentWidget()) parentWidget()->window()->repaint();
}

QString CProgressDlg::stepText() const { return m_step; }

QString CProgressDlg::statusText() const { return m_staticStatus->text(); }

}  // namespace quorlane
