#pragma once
// Message boxes and modal dialogs are opened through a prompter handed to each
// window, so tests can observe text, caption and icon and answer them.

#include <QString>

class QDialog;
class QWidget;

namespace quorlane {

class Prompter {
public:
    enum class Icon { Information, Warning, Critical };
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
};

// The real one: QMessageBox and QDialog::exec().
class WidgetPrompter final : public Prompter {
public:
    using Prompter::message;
    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                 const QString& detail) override;
    bool runDialog(QDialog& dialog) override;
};

}  // namespace quorlane
