#pragma once
// A prompter that records each box and answers dialogs without showing them.

#include <QDialog>
#include <QString>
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
    };
    std::vector<Box> boxes;
    // Called for each box while it is "up" (e.g. to let a timer tick meanwhile).
    std::function<void(const Box&)> onMessage;
    // Fills in and answers a dialog; the default cancels it.
    std::function<bool(QDialog&)> answer = [](QDialog&) { return false; };

    void message(QWidget*, const QString& caption, const QString& text, Icon icon) override {
        boxes.push_back({caption, text, icon});
        if (onMessage) onMessage(boxes.back());
    }
    bool runDialog(QDialog& dialog) override { return answer(dialog); }
    QStringList texts() const {
        QStringList out;
        for (const Box& b : boxes) out << b.text;
        return out;
    }
};

}  // namespace quorlane::test
