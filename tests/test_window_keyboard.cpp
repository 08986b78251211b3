// The window with the keyboard alone: every path below is driven by key
// events only, sent to the window that has the keyboard, as a person
// without a mouse would press them.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "city_dlg.h"
#include "load_state_line.h"
#include "main_dlg_rig.h"
#include "preview_panel.h"
#include "progress_dlg.h"
#include "wall_view.h"
#include "year_dst_dlg.h"
#include "zone_picker_dlg.h"

using namespace quorlane;
using test::MainDlgRig;

namespace {

const std::string kFile = "[City]\nName=Oslo,Rome\nDisplay=Rome,Oslo\n[Oslo]\nAttr=+010000000\n"
                          "[Rome]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n"
                          "2008=0330010010260200\n";

// A key pressed (and let go) where the keyboard is: an open menu, else the
// control with the focus in the active window.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) {
        QWidget* window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        QVERIFY2(window, "no window has the keyboard");
        target = window->focusWidget() ? window->focusWidget() : window;
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

QWidget* focused() {
    QWidget* window = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    return window ? window->focusWidget() : nullptr;
}

// Tab until `target` has the focus; false when a whole round does not reach it.
bool tabTo(QWidget* target) {
    for (int i = 0; i < 40 && focused() != target; ++i) press(Qt::Key_Tab);
    return focused() == target;
}

// The window shown and given the keyboard, as the window manager gives it to
// a window that appears (the offscreen platform has none).
void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class TestWindowKeyboard : public QObject {
    Q_OBJECT
private slots:
    void tabReachesEveryControlInReadingOrder() {
        MainDlgRig w(kFile);
        w.selectCity("Rome");  // a city with DST: its table takes the focus
        showActive(*w.dlg);
        const MainDlgControls& c = w.controls();
        w.dlg->m_comboCity->setFocus();
        const QList<QWidget*> expected{c.addCity,   c.editCity,         c.deleteCity,
                                       w.dlg->m_listDst, c.addToDisplay, w.dlg->m_listDisplay,
                                       c.send,      c.sync,             c.option,
                                       c.check,     c.preview->wall(),  c.loadState->historyButton(),
                                       c.encodingButton, c.openButton,  w.dlg->m_comboCity};
        for (QWidget* next : expected) {
            press(Qt::Key_Tab);
            QCOMPARE(focused(), next);
        }
    }

    void enterAndF2OnAYearOpenItsEditor_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("F2") << int(Qt::Key_F2);
    }
    void enterAndF2OnAYearOpenItsEditor() {
        QFETCH(int, key);
        MainDlgRig w(kFile);
        w.selectCity("Rome");
        showActive(*w.dlg);
        QVERIFY(tabTo(w.dlg->m_listDst));
        press(Qt::Key_Down);  // from 2007 to 2008
        QString title;
        w.prompter.steps.push_back([&](QDialog& d) {
            auto* year = qobject_cast<CYearDstDlg*>(&d);
            if (!year) return false;
            title = year->windowTitle();
            // The end an hour later, by keys alone: Tab to its time, Up on its hour.
            showActive(*year);
            if (!tabTo(year->endTimeEdit())) return false;
            press(Qt::Key_Up);
            press(Qt::Key_Return);  // OK, the default button
            return year->result() == QDialog::Accepted;
        });
        press(key);
        QCOMPARE(w.prompter.dialogsRun, 1);
        QCOMPARE(title, QString("DST for year 2008 "));
        QCOMPARE(w.get("Rome", "2008"), std::string("0330010010260300"));
        // The keyboard stays on the year just edited.
        QCOMPARE(w.dlg->m_listDst->currentItem()->text(0), QString(" 2008 "));
    }

    void theRecentFilesMenuOpensFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier);
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }
    void theRecentFilesMenuOpensFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MainDlgRig w(kFile);
        showActive(*w.dlg);
        QToolButton* open = w.controls().openButton;
        QVERIFY(tabTo(open));
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) shown << action->text();
            press(Qt::Key_Escape);
        });
        press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(shown, QStringList{"No settings file opened yet"});
        QVERIFY(!QApplication::activePopupWidget());
        // (The offscreen platform does not give the keyboard back after a menu by itself.)
        showActive(*w.dlg);
        QCOMPARE(focused(), open);
        // Space is the button itself: the file dialog.
        press(Qt::Key_Space);
        QCOMPARE(w.prompter.fileQuestions.size(), std::size_t(1));
    }

    void encodingIsChosenFromTheKeyboard() {
        MainDlgRig w(kFile);
        showActive(*w.dlg);
        QVERIFY(tabTo(w.controls().encodingButton));
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            press(Qt::Key_Down);  // past "Detect from the city names"
            press(Qt::Key_Down);
            press(Qt::Key_Return);
        });
        press(Qt::Key_Space);
        QVERIFY2(w.settings.read().find("[File]\nCodePage=") != std::string::npos, w.settings.read().c_str());
    }

    void theWallCopiesAndScrollsWithTheFocus() {
        std::string many = "[City]\nName=Rome\nDisplay=Rome";
        for (int i = 0; i < 39; ++i) many += ",Rome";
        MainDlgRig w(many + "\n[Rome]\nAttr=+010000000\n");
        showActive(*w.dlg);
        WallView* wall = w.controls().preview->wall();
        QVERIFY(tabTo(wall));
        QApplication::clipboard()->clear();
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), wall->copyText());
        QVERIFY(QApplication::clipboard()->text().startsWith("01\tRome\t"));
        auto* scroll = w.controls().preview->findChild<QScrollArea*>("wallScroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        press(Qt::Key_PageDown);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        press(Qt::Key_Home, Qt::ControlModifier);
        press(Qt::Key_PageUp);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QCOMPARE(focused(), wall);
    }

    void zoneOpensWithTheSearchFieldReadyForTyping() {
        MainDlgRig w(kFile);
        showActive(*w.dlg);
        QString zone, name;
        bool searchHadTheKeyboard = false;
        w.prompter.steps.push_back([&](QDialog& d) {
            auto* editor = qobject_cast<CCityDlg*>(&d);
            if (!editor) return false;
            showActive(*editor);
            if (focused() != editor->nameEdit()) return false;
            press(Qt::Key_Tab);
            if (focused() != editor->zoneButton()) return false;
            QTimer::singleShot(0, [&] {
                auto* picker = qobject_cast<ZonePickerDlg*>(QApplication::activeModalWidget());
                if (!picker) return;
                showActive(*picker);
                searchHadTheKeyboard = focused() == picker->filterEdit();
                QTest::keyClicks(focused(), "oslo");
                press(Qt::Key_Down);  // the list's first match, the search field keeping the keyboard
                if (focused() == picker->filterEdit()) press(Qt::Key_Return);
            });
            press(Qt::Key_Space);
            zone = editor->m_strZone;
            name = editor->nameEdit()->text();
            showActive(*editor);  // the keyboard back from the picker
            press(Qt::Key_Escape);
            return false;
        });
        press(Qt::Key_Tab);  // to Add
        press(Qt::Key_Space);
        QCOMPARE(w.prompter.dialogsRun, 1);
        QVERIFY(searchHadTheKeyboard);
        QCOMPARE(zone, QString("Europe/Oslo"));
        QCOMPARE(name, QString("Oslo"));
    }

    void progressCancelTakesTheFocusByTab() {
        MainDlgRig w(kFile);
        showActive(*w.dlg);
        CProgressDlg& progress = *w.dlg->m_wndProgress;
        QSignalSpy asked(&progress, &CProgressDlg::cancelRequested);
        progress.showCentred();
        QVERIFY(QTest::qWaitForWindowActive(&progress));
        // The window itself has the keyboard at first: a key meant for
        // another window cancels nothing.
        press(Qt::Key_Space);
        press(Qt::Key_Return);
        QCOMPARE(asked.count(), 0);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), progress.cancelButton());
        press(Qt::Key_Return);  // no default button here
        QCOMPARE(asked.count(), 0);
        press(Qt::Key_Space);
        QCOMPARE(asked.count(), 1);
        progress.hide();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        // Escape still cancels, as before.
        progress.showCentred();
        QVERIFY(QTest::qWaitForWindowActive(&progress));
        press(Qt::Key_Escape);
        QCOMPARE(asked.count(), 2);
        progress.hide();
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "test_window_keyboard.moc"
