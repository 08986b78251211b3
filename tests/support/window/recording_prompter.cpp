/*
 * Records each box, Yes/No question and file question, and answers dialogs, questions and file
 * dialogs from queues taken front first. An empty queue gives the cautious answer: cancel, No or
 * an empty file name.
 */
#include "recording_prompter.h"

#include <QDialog>

namespace quorlane::test {

void RecordingPrompter::message(QWidget*, const QString& caption, const QString& text, Icon icon,
                                const QString& detail) {
    boxes.push_back({caption, text, icon, detail});
    // The callback gets the stored box, so it sees exactly what was recorded.
    if (onMessage) onMessage(boxes.back());
}

bool RecordingPrompter::runDialog(QDialog& dialog) {
    ++dialogsRun;
    Step step;
    if (!steps.empty()) {
        step = std::move(steps.front());
        steps.pop_front();
    }
    // Unshown, the step's own return is the answer; with no step it is false.
    if (!showDialogs) return step && step(dialog);
    dialog.show();
    // Shown, the answer is read back from the dialog's result, after accept or reject.
    if (step && step(dialog))
        dialog.accept();
    else
        dialog.reject();
    return dialog.result() == QDialog::Accepted;
}

QString RecordingPrompter::fileToOpen(QWidget*, const FileQuestion& question) {
    fileQuestions.push_back(question);
    // An empty name stands for a cancelled file dialog.
    if (fileAnswers.empty()) return {};
    QString answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

bool RecordingPrompter::ask(QWidget*, const QString& caption, const QString& text) {
    questions.push_back({caption, text});
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

QStringList RecordingPrompter::texts() const {
    QStringList out;
    for (const Box& b : boxes) out << b.text;
    return out;
}

QStringList RecordingPrompter::captionsAndTexts() const {
    QStringList out;
    for (const Box& b : boxes) out << b.caption + ": " + b.text;
    return out;
}

}  // namespace quorlane::test
