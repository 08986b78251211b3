#include "prompter.h"

#include <QDialog>
#include <QMessageBox>

namespace quorlane {

void WidgetPrompter::message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                             const QString& detail) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    if (!detail.isEmpty()) box.setDetailedText(detail);
    box.setIcon(icon == Icon::Information ? QMessageBox::Information
                : icon == Icon::Warning   ? QMessageBox::Warning
                                          : QMessageBox::Critical);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool WidgetPrompter::runDialog(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

}  // namespace quorlane
