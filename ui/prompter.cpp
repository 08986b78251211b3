/*
 * Implements Prompter with real modal widgets. Each call builds its box or file dialog on the
 * stack, runs exec() and turns the outcome into nothing, a bool or a path, so the window is closed
 * and gone before the call returns.
 */
#include "prompter.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace quorlane {

void WidgetPrompter::message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                             const QString& detail) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    if (!detail.isEmpty()) box.setDetailedText(detail);
    // Every icon value other than Information and Warning is shown as Critical.
    box.setIcon(icon == Icon::Information ? QMessageBox::Information
                : icon == Icon::Warning   ? QMessageBox::Warning
                                          : QMessageBox::Critical);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool WidgetPrompter::runDialog(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

QString WidgetPrompter::fileToOpen(QWidget* parent, const FileQuestion& question) {
    QFileDialog dialog(parent, question.caption, question.folder, question.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile accepts a name that no file has yet; ExistingFile allows only files that exist.
    dialog.setFileMode(question.mayBeNew ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string when the list is empty, as a cancel does.
    return dialog.selectedFiles().value(0);
}

bool WidgetPrompter::ask(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Because No is the default, pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace quorlane
