#pragma once
// Message boxes, modal dialogs and the choice of a file are opened through a
// prompter handed to each window, so tests can observe text, caption and icon
// and answer them.

#include <QString>

class QDialog;
class QWidget;

namespace quorlane {

class Prompter {
public:
    enum class Icon { Information, Warning, Critical };
    // What a file dialog asks for.
    struct FileQuestion {
        QString caption;
        QString folder;  // where it opens
        QString filter;  // "Settings files (*.ini);;All files (*)"
        bool mayBeNew = false;  // a name no file has yet may be given
    };
    virtual ~Prompter() = default;
    // A box with an OK button; `detail`, when given, is offered behind a
    // button as the box's detailed text.
    virtual void message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                         const QString& detail) = 0;
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) {
        message(parent, caption, text, icon, QString());
    }
    // Runs `dialog` modally; true when it ended with OK (Accepted).
    virtual bool runDialog(QDialog& dialog) = 0;
    // Asks for a file to open (an existing one, unless the question allows a
    // new name); its path, or empty when cancelled.
    virtual QString fileToOpen(QWidget* parent, const FileQuestion& question) = 0;
    // A question with Yes and No buttons, No being the default; true for Yes.
    virtual bool ask(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// The real one: QMessageBox, QDialog::exec() and QFileDialog.
class WidgetPrompter final : public Prompter {
public:
    using Prompter::message;
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                 const QString& detail) override;
    bool runDialog(QDialog& dialog) override;
    QString fileToOpen(QWidget* parent, const FileQuestion& question) override;
    bool ask(QWidget* parent, const QString& caption, const QString& text) override;
};

}  // namespace quorlane
