#pragma once
// A prompter that records each box and answers each dialog by a scripted step.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "prompter.h"

namespace quorlane::test {

class RecordingPrompter final : public Prompter {
public:
    struct Box {
        QString caption;
        QString text;
        Icon icon;
        QString detail = {};  // the box's detailed text
    };
    // Fills in a dialog's controls and answers OK (true) or Cancel (false).
    using Step = std::function<bool(QDialog&)>;

    std::vector<Box> boxes;
    // Called for each box while it is "up" (e.g. to let a timer tick meanwhile).
    std::function<void(const Box&)> onMessage;

    // Each dialog is handed to the next step; with none left it is cancelled,
    // so an unexpected dialog changes nothing (tests check dialogsRun).
    std::deque<Step> steps;
    // Shown first, a dialog loads its fields as it does for the operator, and
    // is then accepted or rejected as its step says; unshown, the step alone
    // answers it as it stands.
    bool showDialogs = true;
    int dialogsRun = 0;

    // Each file dialog is recorded and answered by the next of fileAnswers;
    // with none left it is cancelled.
    std::vector<FileQuestion> fileQuestions;
    std::deque<QString> fileAnswers;

    // Each Yes/No question is recorded and answered by the next of answers;
    // with none left the answer is No.
    struct Question {
        QString caption;
        QString text;
    };
    std::vector<Question> questions;
    std::deque<bool> answers;

    using Prompter::message;
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                 const QString& detail) override;
    bool runDialog(QDialog& dialog) override;
    QString fileToOpen(QWidget* parent, const FileQuestion& question) override;
    bool ask(QWidget* parent, const QString& caption, const QString& text) override;

    QStringList texts() const;
    // "caption: text", a box a line.
    QStringList captionsAndTexts() const;
};

}  // namespace quorlane::test
