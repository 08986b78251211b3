#include "accessible_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QString>

namespace quorlane {

namespace {

const QString kShowMenu = QAccessibleActionInterface::showMenuAction();
const QString kPress = QAccessibleActionInterface::pressAction();

// A combo box with its list (and, when editable, its text field) as children,
// opened by the show-menu and press actions.
class NamedComboBox final : public QAccessibleWidget {
public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->currentText();
        // The given name, else the label's (its buddy); only a combo box
        // named by neither falls back to its item, as the toolkit does.
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) text = box()->currentText();
        return text;
    }
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!box()->isEditable()) return nullptr;
        const QRect field(box()->lineEdit()->mapToGlobal(QPoint(0, 0)), box()->lineEdit()->size());
        return field.contains(x, y) ? child(1) : nullptr;
    }
    // The text field of an editable box never has the focus itself (the box
    // is its focus proxy), so it is named as the focused part.
    QAccessibleInterface* focusChild() const override { return box()->isEditable() ? child(1) : nullptr; }
    QStringList actionNames() const override { return {kShowMenu, kPress}; }
    void doAction(const QString& action) override {
        if (action != kShowMenu && action != kPress) return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* comboBoxFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox"))
        if (auto* box = qobject_cast<QComboBox*>(object)) return new NamedComboBox(box);
    return nullptr;
}

}  // namespace

void useOwnAccessibleNames() {
    static const bool installed = [] {
        QAccessible::installFactory(comboBoxFactory);
        return true;
    }();
    (void)installed;
}

QString shortenedName(const QString& name, int maxChars) {
    if (name.size() <= maxChars || maxChars < 3) return name;
    const int head = (maxChars - 1) / 2;
    const int tail = maxChars - 1 - head;
    return name.left(head) + QChar(0x2026) + name.right(tail);
}

}  // namespace quorlane
