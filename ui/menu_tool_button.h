#pragma once
// A tool button with a menu that the keyboard opens too: Down, Alt+Down, F4,
// Shift+F10 and the Menu key, as they open a drop-down list; Space presses
// the button itself (for a button whose whole click opens the menu, that
// opens it as well).

#include <QToolButton>

namespace quorlane {

class MenuToolButton final : public QToolButton {
    Q_OBJECT
public:
    explicit MenuToolButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The Menu key comes as a key press and, on some platforms, also as a
    // context menu event after it: the menu opens once.
    bool m_menuKeyTaken = false;
};

// Whether `event` is one of the keys that open a drop-down menu.
bool opensMenu(const QKeyEvent& event);

}  // namespace quorlane
