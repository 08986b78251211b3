// The progress window: hidden at first, centred over the main window, texts
// set by the link, and its Cancel button.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "progress_dlg.h"

using quorlane::CProgressDlg;

// Each private slot is one Qt Test case, run in order by QTEST_MAIN; every slot builds its own
// main widget and dialog on the stack, so no window outlives its slot or is shared between cases.
class TestProgressDlg : public QObject {
    Q_OBJECT
private slots:
    // A fresh dialog must be hidden, frameless and have both texts empty, with exactly three
    // labels, one of which shows "---" before any step is set.
    void createdHiddenWithEmptyTexts() {
        QWidget main;
        CProgressDlg dlg(&main);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.stepText(), QString());
        QCOMPARE(dlg.statusText(), QString());
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        const auto labels = dlg.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 3);
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "---"; }));
    }

    void showCentredPlacesItOverTheMainWindow() {
        QWidget main;
        main.setGeometry(100, 100, 600, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        CProgressDlg dlg(&main);
        dlg.showCentred();
        QVERIFY(dlg.isVisible());
        // The two frame centres may differ by at most 2 pixels, counted over x and y together.
        QVERIFY((dlg.frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <= 2);
        dlg.hide();
        QVERIFY(!dlg.isVisible());
    }

    void textsAreSetAndKept() {
        QWidget main;
        CProgressDlg dlg(&main);
        dlg.showCentred();
        dlg.ShowProgress("Send Paris Year 2007");
        dlg.setStatus("Repeat");
        // The texts are read back after a repaint, so repainting must not clear or replace them.
        dlg.repaint(true);
        QCOMPARE(dlg.stepText(), QString("Send Paris Year 2007"));
        QCOMPARE(dlg.statusText(), QString("Repeat"));
        // Clearing the status leaves the step text as it was; the two texts are kept apart.
        dlg.setStatus("");
        QCOMPARE(dlg.statusText(), QString());
        QCOMPARE(dlg.stepText(), QString("Send Paris Year 2007"));
    }

    void cancelAsksOnceAndIsOfferedAgainOnTheNextShowing() {
        QWidget main;
        CProgressDlg dlg(&main);
        // The spy counts every emission of cancelRequested from here on, so the count checks below
        // include all clicks.
        QSignalSpy asked(&dlg, &CProgressDlg::cancelRequested);
        dlg.showCentred();
        QVERIFY(dlg.isModal());
        QCOMPARE(dlg.cancelButton()->text(), QString("Cancel"));
        QVERIFY(dlg.cancelButton()->isEnabled());
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        // The first click disables the button, so this second click on it must not emit the signal
        // again.
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        QVERIFY(!dlg.cancelButton()->isEnabled());
        // Hiding and showing again must re-enable the button, so each showing offers one cancel.
        dlg.hide();
        dlg.showCentred();
        QVERIFY(dlg.cancelButton()->isEnabled());
        // The button lies within the window, beside the status.
        QVERIFY(dlg.rect().contains(dlg.cancelButton()->geometry()));
    }

    // Escape is the Cancel button: asked once per showing; no other key asks.
    void escapeAsksAsCancelDoes() {
        QWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        CProgressDlg dlg(&main);
        QSignalSpy asked(&dlg, &CProgressDlg::cancelRequested);
        dlg.showCentred();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Space or Return would press a focused push button; none of these four keys may emit the
        // signal.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter, Qt::Key_C})
            QTest::keyClick(QGuiApplication::focusWindow(), key);
        QCOMPARE(asked.count(), 0);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        // The second Escape comes after the button was disabled and must not ask again.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        QCOMPARE(asked.count(), 1);
        QVERIFY(!dlg.cancelButton()->isEnabled());
        QVERIFY(dlg.isVisible());  // the command hides it when it has stopped
        dlg.hide();
        // Once the dialog is hidden, the main window has to become the active window again, or
        // later key clicks would go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(&main));  // the keyboard goes back
        dlg.showCentred();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // A new showing takes Escape again, so the count rises from 1 to 2.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        QCOMPARE(asked.count(), 2);
    }

    // Without a parent there is no window to centre over; the dialog must still be shown.
    void worksWithoutAMainWindow() {
        CProgressDlg dlg;
        dlg.showCentred();
        dlg.repaint(true);
        QVERIFY(dlg.isVisible());
    }
};

// QTEST_MAIN creates the application object and runs all slots; the class declares Q_OBJECT in
// this source file, hence the moc include after it.
QTEST_MAIN(TestProgressDlg)
#include "test_progress_dlg.moc"
