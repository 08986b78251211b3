#pragma once
// A prompter for the city-editing tests: each dialog it is asked to run is
// shown (so it loads its fields), handed to the next scripted step, which
// fills the controls and answers OK (true) or Cancel (false). Boxes are recorded.

#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "city_dlg.h"
#include "prompter.h"

namespace quorlane::test {

class CityEditPrompter final : public Prompter {
public:
    struct Box {
        QString caption;
        QString text;
        Icon icon;
    };
    using Step = std::function<bool(QDialog&)>;

    std::vector<Box> boxes;
    std::deque<Step> steps;
    int dialogsRun = 0;

    void message(QWidget*, const QString& caption, const QString& text, Icon icon) override {
        boxes.push_back({caption, text, icon});
    }

    // With no step left the dialog is cancelled, so an unexpected dialog
    // changes nothing; tests check dialogsRun.
    bool runDialog(QDialog& dialog) override {
        ++dialogsRun;
        dialog.show();
        bool ok = false;
        if (!steps.empty()) {
            Step step = std::move(steps.front());
            steps.pop_front();
            ok = step(dialog);
        }
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        return dialog.result() == QDialog::Accepted;
    }
};

// A step that keeps what the editor opened with and changes only the name.
inline CityEditPrompter::Step typeName(const QString& name) {
    return [name](QDialog& dialog) {
        auto* d = qobject_cast<CCityDlg*>(&dialog);
        if (!d) return false;
        d->nameEdit()->setText(name);
        return true;
    };
}

}  // namespace quorlane::test
