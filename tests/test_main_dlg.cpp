// The main window: start-up, the Display list keys and ">>", the DST table,
// Enter and Escape, and a settings write that fails.

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <memory>

#include "city_box.h"
#include "dst_table.h"
#include "main_dlg_rig.h"
#include "progress_dlg.h"

using namespace quorlane;
using namespace std::chrono;
using test::MainDlgRig;

namespace {

// A negative row clears both the current row and the selection, so the Display list tests can
// start with nothing selected.
void select(QListWidget& list, int row) {
    if (row >= 0) {
        list.setCurrentRow(row);
    } else {
        list.setCurrentRow(-1);
        list.clearSelection();
    }
}

// The seven push buttons of the window, used to spy on their clicks and to give each the focus in
// turn.
QList<QPushButton*> buttons(const CMainDlg& dlg) {
    const MainDlgControls& c = dlg.controls();
    return {c.addCity, c.editCity, c.deleteCity, c.addToDisplay, c.send, c.sync, c.option};
}

// A city section with Attr, Rule and entries for 2007 and 2008. The table tests read the 2007
// entry as Mar 25, 01:00 to Oct 28, 02:00.
const char* const kOsloRecord =
    "[Oslo]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n2008=0330010010260200\n";

}  // namespace

// Each private slot is one test run by QTEST_MAIN; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestMainDlg : public QObject {
    Q_OBJECT
private slots:
    void startsEmptyWithoutSettingsFile();
    void sortsTheCityBoxAndShowsTheFirstCity();
    void fillsTheDisplayListInOrder();
    void startUpWritesNothing();
    void startsTheSyncTimer_data();
    void startsTheSyncTimer();
    void focusEndsOnTheCityBox();
    void controlsFollowTheTemplate();
    void enterPressesNoButton();
    void escapeClosesTheWindow();
    void closeBoxClosesTheWindow();

    void displayKeys_data();
    void displayKeys();
    void queuedDeleteReachesTheListWithoutFocus();
    void addToDisplay();
    void addToDisplayWithoutCityDoesNothing();

    void dstTable_data();
    void dstTable();
    void dstTableFollowsTheCityBox();

    void failedWriteIsReported();
};

// Without a settings file the window shows empty lists, a disabled DST table that still shows its
// three headers, a stopped Sync timer and a hidden progress window. It neither creates the file
// nor shows a message.
void TestMainDlg::startsEmptyWithoutSettingsFile() {
    MainDlgRig w;
    CMainDlg& dlg = *w.dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Quorlane V1.5"));
    QCOMPARE(dlg.m_comboCity->count(), 0);
    QCOMPARE(dlg.m_comboCity->currentIndex(), -1);
    QCOMPARE(dlg.m_listDisplay->count(), 0);
    QCOMPARE(w.selectedDisplayRow(), -1);
    QCOMPARE(dlg.m_listDst->topLevelItemCount(), 0);
    QVERIFY(!dlg.m_listDst->isEnabled());
    QCOMPARE(dlg.m_listDst->headerItem()->text(0), QStringLiteral(" Year "));
    QCOMPARE(dlg.m_listDst->headerItem()->text(1), QStringLiteral("DST Start"));
    QCOMPARE(dlg.m_listDst->headerItem()->text(2), QStringLiteral("DST End"));
    QVERIFY(!dlg.m_listDst->header()->isHidden());
    QVERIFY(!dlg.m_syncTimer.isActive());
    QVERIFY(dlg.m_wndProgress);
    QVERIFY(!dlg.m_wndProgress->isVisible());
    QVERIFY(!w.settings.exists());
    QVERIFY(w.prompter.boxes.empty());
}

void TestMainDlg::sortsTheCityBoxAndShowsTheFirstCity() {
    // Name lists the cities unsorted. The box sorts them and selects Oslo as the first, and Oslo's
    // record fills the table with ten years from 2007.
    MainDlgRig w(std::string("[City]\nName=Rome,Oslo,Paris\n") + kOsloRecord);
    CMainDlg& dlg = *w.dlg;
    QCOMPARE(w.cityBox(), (QStringList{"Oslo", "Paris", "Rome"}));
    QCOMPARE(dlg.m_comboCity->currentIndex(), 0);
    QCOMPARE(dlg.m_listDst->topLevelItemCount(), 10);
    QCOMPARE(dlg.m_listDst->topLevelItem(0)->text(0), QStringLiteral(" 2007 "));
    QCOMPARE(dlg.m_listDst->topLevelItem(0)->text(1), QStringLiteral("Mar 25, 01:00"));

    // Without regard to letter case; names equal but for it (a file edited by
    // hand) keep the file's order, as when inserted one by one.
    const std::vector<std::string> names{"rome", "Oslo", "berlin", "ROME", "Paris", "Rome"};
    // Both ways of filling a combo box must give the same order, with the three spellings of Rome
    // kept in the order they come in the list.
    QComboBox sortedOnce, insertedOneByOne;
    fillCitiesSorted(sortedOnce, names);
    for (const std::string& name : names) insertCitySorted(insertedOneByOne, QString::fromStdString(name));
    QStringList once, oneByOne;
    for (int i = 0; i < sortedOnce.count(); ++i) once << sortedOnce.itemText(i);
    for (int i = 0; i < insertedOneByOne.count(); ++i) oneByOne << insertedOneByOne.itemText(i);
    QCOMPARE(once, (QStringList{"berlin", "Oslo", "Paris", "rome", "ROME", "Rome"}));
    QCOMPARE(once, oneByOne);
}

void TestMainDlg::fillsTheDisplayListInOrder() {
    MainDlgRig w("[City]\nName=Oslo,Rome\nDisplay=Rome,Oslo\n");
    // The Display list keeps the file's order, not the box's, and its first row is selected.
    QCOMPARE(w.displayList(), (QStringList{"Rome", "Oslo"}));
    QCOMPARE(w.selectedDisplayRow(), 0);
}

void TestMainDlg::startUpWritesNothing() {
    // A file with CR LF breaks, a Display key and an Auto section. After the window is shown and
    // pending events run, it must still hold the same bytes, so start-up rewrites nothing.
    const std::string content = std::string("[City]\r\nName=Rome,Oslo\r\nDisplay=Rome\r\n\r\n[Auto]\r\nAutoSync=1\r\n") +
                                kOsloRecord;
    MainDlgRig w(content);
    w.dlg->show();
    QCoreApplication::processEvents();
    QCOMPARE(w.settings.read(), content);
}

void TestMainDlg::startsTheSyncTimer_data() {
    QTest::addColumn<QString>("auto_");
    QTest::addColumn<bool>("active");
    QTest::addColumn<uint>("interval");
    // Period is in minutes: 5 gives 300000 ms, and 70000 gives 4200000000 ms, above the range of
    // int, hence the unsigned column.
    QTest::newRow("five minutes") << "AutoSync=1\nPeriod=5\n" << true << 300000u;
    QTest::newRow("off whatever the period") << "AutoSync=0\nPeriod=5\n" << false << 0u;
    QTest::newRow("missing keys") << "" << false << 0u;
    QTest::newRow("any non-zero switches it on") << "AutoSync=-3\nPeriod=1\n" << true << 60000u;
    QTest::newRow("70000 minutes") << "AutoSync=1\nPeriod=70000\n" << true << 4200000000u;
    // A hand-edited period beyond what Option accepts is taken as 70000
    // minutes rather than wrapping around in 32 bits (71583 would give 12.7 s).
    QTest::newRow("above 70000") << "AutoSync=1\nPeriod=71583\n" << true << 4200000000u;
    // When AutoSync is on, a negative or absent period still starts the timer, with interval 0.
    QTest::newRow("negative") << "AutoSync=1\nPeriod=-5\n" << true << 0u;
    QTest::newRow("no period") << "AutoSync=1\n" << true << 0u;
}

void TestMainDlg::startsTheSyncTimer() {
    QFETCH(QString, auto_);
    QFETCH(bool, active);
    QFETCH(uint, interval);
    MainDlgRig w("[Auto]\n" + auto_.toStdString());
    QCOMPARE(w.dlg->m_syncTimer.isActive(), active);
    // The interval is compared only when the timer runs.
    if (active) QCOMPARE(w.dlg->m_syncTimer.interval(), interval);
}

void TestMainDlg::focusEndsOnTheCityBox() {
    MainDlgRig w(std::string("[City]\nName=Oslo\n") + kOsloRecord);
    CMainDlg& dlg = *w.dlg;
    // Filling the table in the constructor gives it the focus; after show, the focus must still
    // end on the city box or the line edit inside it.
    QVERIFY(dlg.m_listDst->isEnabled());  // the table took the focus on the way
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus == dlg.m_comboCity || focus == dlg.m_comboCity->lineEdit());
}

void TestMainDlg::controlsFollowTheTemplate() {
    MainDlgRig w;
    CMainDlg& dlg = *w.dlg;
    const MainDlgControls& c = w.controls();
    QVERIFY(dlg.m_comboCity->isEditable());
    QCOMPARE(c.addCity->toolTip(), QStringLiteral("Add"));
    QCOMPARE(c.editCity->accessibleName(), QStringLiteral("Edit"));
    QCOMPARE(c.deleteCity->toolTip(), QStringLiteral("Delete"));
    QVERIFY(!c.addCity->icon().isNull());
    QVERIFY(!dlg.windowIcon().isNull());
    QCOMPARE(c.addToDisplay->text(), QStringLiteral(">>"));
    QCOMPARE(c.send->text(), QStringLiteral("Send"));
    QCOMPARE(c.sync->text(), QStringLiteral("Sync"));
    QCOMPARE(c.option->text(), QStringLiteral("Option"));
    // Beyond the labels, tooltips and icons, the table shows no root decoration, selects whole
    // rows and centres its first header.
    QVERIFY(!dlg.m_listDst->rootIsDecorated());
    QCOMPARE(dlg.m_listDst->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(dlg.m_listDst->headerItem()->textAlignment(0) & Qt::AlignHCenter, int(Qt::AlignHCenter));

    // Tab order is the template order.
    const QList<QWidget*> order{dlg.m_comboCity, c.addCity,      c.editCity,        c.deleteCity, dlg.m_listDst,
                                c.addToDisplay,  dlg.m_listDisplay, c.send, c.sync,       c.option};
    // Each widget's next stop in the focus chain is found by skipping widgets that do not take Tab
    // focus, then compared with the next widget in the template order.
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next && next != order[i + 1] && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        // The editable box's text field sits inside it in the chain.
        if (order[i] == dlg.m_comboCity && next == dlg.m_comboCity->lineEdit()) next = next->nextInFocusChain();
        QCOMPARE(next, order[i + 1]);
    }
}

void TestMainDlg::enterPressesNoButton() {
    MainDlgRig w(std::string("[City]\nName=Oslo\nDisplay=Oslo\n") + kOsloRecord);
    CMainDlg& dlg = *w.dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    // A spy on each button's clicked signal and one on finished catch any button Enter might press
    // and any close of the dialog.
    for (QPushButton* b : buttons(dlg)) clicks.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
    QSignalSpy finished(&dlg, &QDialog::finished);

    QList<QWidget*> targets{dlg.m_comboCity->lineEdit(), dlg.m_listDst, dlg.m_listDisplay};
    for (QPushButton* b : buttons(dlg)) targets << b;
    for (QWidget* target : targets) {
        target->setFocus();
        // Both the main Return key and keypad Enter go to each target, and a final Return goes to
        // the dialog itself.
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QTest::keyClick(&dlg, Qt::Key_Return);

    QVERIFY(dlg.isVisible());
    QCOMPARE(finished.count(), 0);
    for (const auto& spy : clicks) QCOMPARE(spy->count(), 0);
    // Enter in the box's text field adds no city, so the box still holds only Oslo.
    QCOMPARE(w.cityBox(), QStringList{"Oslo"});
    // The DST table takes Enter as its own: it opens the year's editor (both
    // Enters, each cancelled here); nothing else opens a dialog.
    QCOMPARE(w.prompter.dialogsRun, 2);
}

void TestMainDlg::escapeClosesTheWindow() {
    MainDlgRig w("[City]\nName=Oslo\n");
    CMainDlg& dlg = *w.dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Escape in the city box's text field rejects the dialog, and the file the rig wrote is still
    // there afterwards.
    QTest::keyClick(dlg.m_comboCity->lineEdit(), Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!w.settings.read().empty());
}

void TestMainDlg::closeBoxClosesTheWindow() {
    MainDlgRig w;
    w.dlg->show();
    // close() returns true and hides the window, and without a settings file nothing is created.
    QVERIFY(w.dlg->close());
    QVERIFY(!w.dlg->isVisible());
    QVERIFY(!w.settings.exists());
}

// One key (pressed `repeat` times) on the Display list: the list, its
// selection and [City] Display afterwards. A null `stored` means the file is
// left byte for byte as it was.
void TestMainDlg::displayKeys_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QStringList>("wantList");
    QTest::addColumn<int>("wantSelection");
    QTest::addColumn<QString>("stored");

    // Most rows start from this three-entry list; proList is the same list, expected where a key
    // changes nothing.
    const QString pro = "Paris,Rome,Oslo";
    const QStringList proList{"Paris", "Rome", "Oslo"};
    QTest::newRow("up moves the middle entry up")
        << pro << 1 << int(Qt::Key_Up) << 1 << QStringList{"Rome", "Paris", "Oslo"} << 0 << "Rome,Paris,Oslo";
    QTest::newRow("down moves it down")
        << pro << 1 << int(Qt::Key_Down) << 1 << QStringList{"Paris", "Oslo", "Rome"} << 2 << "Paris,Oslo,Rome";
    QTest::newRow("delete selects the next entry")
        << pro << 1 << int(Qt::Key_Delete) << 1 << QStringList{"Paris", "Oslo"} << 1 << "Paris,Oslo";
    QTest::newRow("delete on the last selects the new last")
        << pro << 2 << int(Qt::Key_Delete) << 1 << QStringList{"Paris", "Rome"} << 1 << "Paris,Rome";
    QTest::newRow("delete on the only entry empties the list")
        << "Paris" << 0 << int(Qt::Key_Delete) << 1 << QStringList{} << -1 << "";
    QTest::newRow("up on the first changes nothing") << pro << 0 << int(Qt::Key_Up) << 1 << proList << 0 << QString();
    QTest::newRow("down on the last changes nothing")
        << pro << 2 << int(Qt::Key_Down) << 1 << proList << 2 << QString();
    QTest::newRow("up among duplicates")
        << "Paris,Rome,Paris" << 2 << int(Qt::Key_Up) << 1 << QStringList{"Paris", "Paris", "Rome"} << 1
        << "Paris,Paris,Rome";
    QTest::newRow("delete the first of duplicates")
        << "Paris,Rome,Paris" << 0 << int(Qt::Key_Delete) << 1 << QStringList{"Rome", "Paris"} << 0 << "Rome,Paris";
    // Down pressed four times carries Paris to the end in two moves and then stops at the last
    // row. Four Deletes on three entries end with an empty list.
    QTest::newRow("held down carries the first to the end")
        << pro << 0 << int(Qt::Key_Down) << 4 << QStringList{"Rome", "Oslo", "Paris"} << 2 << "Rome,Oslo,Paris";
    QTest::newRow("delete held empties the list")
        << pro << 0 << int(Qt::Key_Delete) << 4 << QStringList{} << -1 << "";
    // wantSelection -2 means the selection is not checked. stored is the unchanged list rather
    // than null, so these rows compare the Display key's value instead of the file's bytes.
    QTest::newRow("no selection, up") << pro << -1 << int(Qt::Key_Up) << 1 << proList << -2 << pro;
    QTest::newRow("no selection, down") << pro << -1 << int(Qt::Key_Down) << 1 << proList << -2 << pro;
    QTest::newRow("no selection, delete") << pro << -1 << int(Qt::Key_Delete) << 1 << proList << -1 << pro;
}

void TestMainDlg::displayKeys() {
    QFETCH(QString, display);
    QFETCH(int, selection);
    QFETCH(int, key);
    QFETCH(int, repeat);
    QFETCH(QStringList, wantList);
    QFETCH(int, wantSelection);
    QFETCH(QString, stored);

    const std::string before = "[City]\nName=Oslo,Paris,Rome\nDisplay=" + display.toStdString() + "\n";
    MainDlgRig w(before);
    CMainDlg& dlg = *w.dlg;
    dlg.show();
    // The selection is made before the list takes the focus, so the keys act on the chosen row.
    select(*dlg.m_listDisplay, selection);
    dlg.m_listDisplay->setFocus();

    for (int i = 0; i < repeat; ++i) QTest::keyClick(dlg.m_listDisplay, Qt::Key(key));

    QCOMPARE(w.displayList(), wantList);
    if (wantSelection != -2) QCOMPARE(w.selectedDisplayRow(), wantSelection);
    if (stored.isNull()) {
        QCOMPARE(w.settings.read(), before);
    } else {
        // The "(missing)" default tells an absent Display key apart from a present but empty one,
        // which deleting the last entry must leave.
        QCOMPARE(QString::fromStdString(w.profile.GetProfileString("City", "Display", "(missing)")), stored);
    }
    QVERIFY(w.prompter.boxes.empty());
}

void TestMainDlg::queuedDeleteReachesTheListWithoutFocus() {
    // A Delete key-down posted to the list, as Edit and Delete queue it, is
    // handled once control returns to the event loop, wherever the focus is.
    MainDlgRig w("[City]\nName=Oslo,Paris,Rome\nDisplay=Paris,Rome,Oslo\n");
    CMainDlg& dlg = *w.dlg;
    dlg.show();
    dlg.m_comboCity->setFocus();
    dlg.m_listDisplay->setCurrentRow(1);
    QCoreApplication::postEvent(dlg.m_listDisplay, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
    // A posted event waits for the event loop, so right after posting the list still has three
    // entries. QTRY_COMPARE runs the loop until the Delete lands.
    QCOMPARE(dlg.m_listDisplay->count(), 3);
    QTRY_COMPARE(w.displayList(), (QStringList{"Paris", "Oslo"}));
    QCOMPARE(w.profile.GetProfileString("City", "Display"), std::string("Paris,Oslo"));
}

void TestMainDlg::addToDisplay() {
    MainDlgRig w("[City]\nName=Paris,Rome\nDisplay=Paris\n");
    QPushButton* addButton = w.controls().addToDisplay;
    w.selectCity("Rome");
    // ">>" appends the selected city at the end of the Display list, and the list's selection
    // stays on row 0.
    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(w.displayList(), (QStringList{"Paris", "Rome"}));
    QCOMPARE(w.selectedDisplayRow(), 0);
    QCOMPARE(w.profile.GetProfileString("City", "Display"), std::string("Paris,Rome"));
    // Adding Rome again gives a duplicate, which both the list and the Display key keep.
    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(w.displayList(), (QStringList{"Paris", "Rome", "Rome"}));
    QCOMPARE(w.profile.GetProfileString("City", "Display"), std::string("Paris,Rome,Rome"));

    // Rome is the only city and is selected at start-up. With no Display key the list starts
    // empty, and after the add nothing in it is selected.
    MainDlgRig w2("[City]\nName=Rome\n");
    w2.dlg->OnAddToDisplay();
    QCOMPARE(w2.displayList(), QStringList{"Rome"});
    QCOMPARE(w2.selectedDisplayRow(), -1);
    QCOMPARE(w2.profile.GetProfileString("City", "Display"), std::string("Rome"));
}

void TestMainDlg::addToDisplayWithoutCityDoesNothing() {
    MainDlgRig w;
    // Text typed into the box that names no city adds nothing, and no settings file is written.
    w.dlg->m_comboCity->lineEdit()->setText("Typed");
    w.dlg->OnAddToDisplay();
    QCOMPARE(w.dlg->m_listDisplay->count(), 0);
    QVERIFY(!w.settings.exists());
}

// The table for one city on one date: enabled or not, the number of rows and
// one row's three texts.
void TestMainDlg::dstTable_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");

    // The expected texts show each stored value split into start and then end, each as month, day,
    // hour and minute. With the date set in 2012 the table starts at 2012, so row 4 is 2016 and
    // row 5 is a year with no entry, shown as Jan 01, 00:00.
    QTest::newRow("computed dates in 2007")
        << kOsloRecord << 2007 << true << 0 << QStringList{" 2007 ", "Mar 25, 01:00", "Oct 28, 02:00"};
    QTest::newRow("last of the ten years") << kOsloRecord << 2007 << true << 9
                                           << QStringList{" 2016 ", "Jan 01, 00:00", "Jan 01, 00:00"};
    QTest::newRow("never written entries")
        << "[Oslo]\nAttr=+010010100\n" << 2007 << true << 4 << QStringList{" 2011 ", "Jan 01, 00:00", "Jan 01, 00:00"};
    QTest::newRow("computed in 2007, viewed in 2012")
        << "[Oslo]\nAttr=+010010100\n2012=0325010010280200\n2016=0327010010300200\n" << 2012 << true << 4
        << QStringList{" 2016 ", "Mar 27, 01:00", "Oct 30, 02:00"};
    QTest::newRow("past the computed years, viewed in 2012")
        << "[Oslo]\nAttr=+010010100\n2016=0327010010300200\n" << 2012 << true << 5
        << QStringList{" 2017 ", "Jan 01, 00:00", "Jan 01, 00:00"};
    QTest::newRow("end before start, shown as stored")
        << "[Oslo]\nAttr=+010010100\n2007=1028020003250100\n" << 2007 << true << 0
        << QStringList{" 2007 ", "Oct 28, 02:00", "Mar 25, 01:00"};
    QTest::newRow("February 29 of a leap year")
        << "[Oslo]\nAttr=+010010100\n2008=0229010003010200\n" << 2007 << true << 1
        << QStringList{" 2008 ", "Feb 29, 01:00", "Mar 01, 02:00"};
    // The expected texts come from formatDstTime on the same out-of-range fields. The row
    // therefore checks that the table passes the fields through, not how they are written.
    QTest::newRow("hand-edited impossible date")
        << "[Oslo]\nAttr=+010010100\n2007=1331250009317099\n" << 2007 << true << 0
        << QStringList{" 2007 ", QString::fromStdString(formatDstTime(13, 31, 25, 0)),
                       QString::fromStdString(formatDstTime(9, 31, 70, 99))};
    // An Attr differing from Oslo's in one digit, a missing Attr, and one too short each leave the
    // table disabled and empty.
    QTest::newRow("DST flag 0") << "[Oslo]\nAttr=+010000100\n2007=0325010010280200\n" << 2007 << false << -1
                                << QStringList{};
    QTest::newRow("no Attr") << "[Oslo]\n2007=0325010010280200\n" << 2007 << false << -1 << QStringList{};
    QTest::newRow("short Attr") << "[Oslo]\nAttr=+0100\n" << 2007 << false << -1 << QStringList{};
}

void TestMainDlg::dstTable() {
    QFETCH(QString, record);
    QFETCH(int, year);
    QFETCH(bool, enabled);
    QFETCH(int, row);
    QFETCH(QStringList, texts);

    // The rig's clock is set to 1 June of the row's year, which picks the table's first year.
    MainDlgRig w({.content = "[City]\nName=Oslo\n" + record.toStdString(),
                  .now = sys_days{std::chrono::year{year} / June / 1}});
    CMainDlg& dlg = *w.dlg;
    dlg.show();
    QCOMPARE(dlg.m_listDst->isEnabled(), enabled);
    // In these rows an enabled table has ten rows and a disabled one has none.
    QCOMPARE(dlg.m_listDst->topLevelItemCount(), enabled ? 10 : 0);
    if (row >= 0) {
        const QTreeWidgetItem* item = dlg.m_listDst->topLevelItem(row);
        QCOMPARE((QStringList{item->text(0), item->text(1), item->text(2)}), texts);
        QCOMPARE(item->textAlignment(0) & Qt::AlignHCenter, int(Qt::AlignHCenter));
    }
    // Filling the table gives it the focus.
    dlg.ShowDstTable();
    QCOMPARE(dlg.focusWidget() == dlg.m_listDst, enabled);
}

void TestMainDlg::dstTableFollowsTheCityBox() {
    // Berlin sorts first and is selected at start, and its Attr leaves the table disabled. Paris,
    // with no section of its own, does the same.
    MainDlgRig w(std::string("[City]\nName=Oslo,Berlin,Paris\n[Berlin]\nAttr=+010000100\n") + kOsloRecord);
    CMainDlg& dlg = *w.dlg;
    QCOMPARE(dlg.m_comboCity->currentText(), QStringLiteral("Berlin"));
    QVERIFY(!dlg.m_listDst->isEnabled());
    QCOMPARE(dlg.m_listDst->topLevelItemCount(), 0);

    w.selectCity("Oslo");
    QVERIFY(dlg.m_listDst->isEnabled());
    QCOMPARE(dlg.m_listDst->topLevelItemCount(), 10);

    w.selectCity("Paris");
    QVERIFY(!dlg.m_listDst->isEnabled());
    QCOMPARE(dlg.m_listDst->topLevelItemCount(), 0);
}

void TestMainDlg::failedWriteIsReported() {
    const std::string before = "[City]\nName=Paris,Rome\nDisplay=Paris\n";
    // The injected writer fails every write with a disk-full message naming the path, so nothing
    // reaches the file.
    auto diskFull = [](const std::filesystem::path& path, const std::string&) {
        return WriteResult{path.string() + ": No space left on device"};
    };
    MainDlgRig w({.content = before, .writer = diskFull});
    CMainDlg& dlg = *w.dlg;
    w.selectCity("Rome");
    dlg.OnAddToDisplay();

    // A single warning box, whose text names the file and the writer's error.
    QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
    const auto& m = w.prompter.boxes.front();
    QCOMPARE(m.caption, QStringLiteral("Quorlane"));
    QVERIFY(m.icon == Prompter::Icon::Warning);
    QVERIFY(m.text.contains(QString::fromStdString(w.settings.path().string())));
    QVERIFY(m.text.contains("No space left on device"));
    // Another file is chosen with Open... in the window, not named on a command line.
    QVERIFY2(m.text.endsWith("\nTo use another settings file, choose it with Open..."), qPrintable(m.text));
    QVERIFY(!m.text.contains("--settings"));
    // The file is as it was, and the window shows it so: not the change it could not take.
    QCOMPARE(w.displayList(), QStringList{"Paris"});
    QCOMPARE(w.settings.read(), before);

    // A key on the Display list reports the same way.
    dlg.m_listDisplay->setCurrentRow(0);
    QTest::keyClick(dlg.m_listDisplay, Qt::Key_Delete);
    QCOMPARE(w.prompter.boxes.size(), std::size_t(2));
    QCOMPARE(w.displayList(), QStringList{"Paris"});
    QCOMPARE(w.settings.read(), before);
}

QTEST_MAIN(TestMainDlg)
#include "test_main_dlg.moc"
