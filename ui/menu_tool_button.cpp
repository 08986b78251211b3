/*
 * Lets the keyboard open a tool button's menu. keyPressEvent shows the menu for any key that
 * opensMenu accepts, and contextMenuEvent shows it for a context request. The m_menuKeyTaken flag
 * ties the two together, so that the context event which may follow a Menu key press that was
 * already handled does not open the menu a second time.
 */
#include "menu_tool_button.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace quorlane {

bool opensMenu(const QKeyEvent& event) {
    // The keypad flag is dropped so that Down on the numeric keypad counts as plain Down.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Down:
        return mods == Qt::NoModifier || mods == Qt::AltModifier;
    case Qt::Key_F4:
        return mods == Qt::NoModifier;
    case Qt::Key_F10:
        return mods == Qt::ShiftModifier;
    case Qt::Key_Menu:
        return true;
    default:
        return false;
    }
}

MenuToolButton::MenuToolButton(QWidget* parent) : QToolButton(parent) { setFocusPolicy(Qt::StrongFocus); }

void MenuToolButton::keyPressEvent(QKeyEvent* event) {
    if (menu() && opensMenu(*event)) {
        event->accept();
        m_menuKeyTaken = event->key() == Qt::Key_Menu;
        showMenu();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void MenuToolButton::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    const bool fromMenuKey = event->reason() == QContextMenuEvent::Keyboard && m_menuKeyTaken;
    // The flag is cleared at once, so only the first context event after the Menu key is skipped.
    m_menuKeyTaken = false;
    if (menu() && isEnabled() && !fromMenuKey) showMenu();
}

}  // namespace quorlane
