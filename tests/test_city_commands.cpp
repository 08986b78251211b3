// Add, Edit and Delete of a city and the per-year DST editor, run on the main
// window with a temporary settings file, a clock pinned in 2007 and a
// prompter that fills the dialogs.

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include "city_dlg.h"
#include "main_dlg_rig.h"
#include "qtest_in_zone.h"
#include "year_dst_dlg.h"

using namespace quorlane;
using quorlane::test::MainDlgRig;
using quorlane::test::RecordingPrompter;
using quorlane::test::TempSettings;
using quorlane::test::typeName;

namespace {

// The queued Delete key reaches the Display list once the command has returned.
void runQueuedKeys() { QCoreApplication::sendPostedEvents(); }

// Types into the city box's text field as the operator does, over what it holds.
void typeInCityBox(MainDlgRig& w, const QString& typed) {
    // Keyboard events only reach a widget in the active window, so the window is shown and the
    // test waits for it to be active before typing. Selecting all and pressing Backspace clears
    // whatever the box held. keyClicks then types one character at a time, so the box reacts to
    // each keystroke as it would for an operator; the Atlantis test shows the DST table emptying
    // before any button is pressed.
    QLineEdit* field = w.dlg->m_comboCity->lineEdit();
    w.dlg->show();
    QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
}

// The window's button `name` ("Edit", "Delete", ">>"), clicked.
void clickButton(MainDlgRig& w, const QString& name) {
    // Any name other than "Edit" or "Delete" picks the ">>" button, so a misspelt name clicks
    // ">>". The queued events are run after the click so that a command's posted Delete key has
    // reached the Display list before the caller checks it.
    const MainDlgControls& c = w.controls();
    QPushButton* button = name == "Edit" ? c.editCity : name == "Delete" ? c.deleteCity : c.addToDisplay;
    QTest::mouseClick(button, Qt::LeftButton);
    runQueuedKeys();
}

// One record serves both directions: typeCity writes it into the city editor and readCity fills it
// from the editor. The defaults are used for fields a test leaves out. start and end each hold
// week, weekday and month texts in that order, and typeCity indexes all three, so each list needs
// three items.
struct CityInput {
    QString name;
    QString sign = "+";
    QTime adjust{0, 0};
    bool dstApplied = true;
    QTime advance{0, 0};
    bool useRules = false;
    QStringList start{"1", "Sun", "Jan"};
    QTime startTime{0, 0};
    QStringList end{"1", "Sun", "Jan"};
    QTime endTime{0, 0};
};

// Types the input into the city editor and presses OK.
RecordingPrompter::Step typeCity(const CityInput& in) {
    // The lambda captures the input by value because the prompter runs the step later, after
    // typeCity has returned. A dialog that is not the city editor gets false. In yearEditor's
    // "cancel" row, a false return leaves the file as it was.
    return [in](QDialog& dialog) {
        auto* d = qobject_cast<CCityDlg*>(&dialog);
        if (!d) return false;
        // The fields are set directly rather than typed, so only the values matter here, not how
        // the editor reacts to keystrokes.
        d->nameEdit()->setText(in.name);
        d->signBox()->setCurrentText(in.sign);
        d->timeAdjustEdit()->setTime(in.adjust);
        d->dstAppliedCheck()->setChecked(in.dstApplied);
        d->dstAdvanceEdit()->setTime(in.advance);
        d->useRulesCheck()->setChecked(in.useRules);
        d->startWeekBox()->setCurrentText(in.start[0]);
        d->startWeekdayBox()->setCurrentText(in.start[1]);
        d->startMonthBox()->setCurrentText(in.start[2]);
        d->ruleStartTimeEdit()->setTime(in.startTime);
        d->endWeekBox()->setCurrentText(in.end[0]);
        d->endWeekdayBox()->setCurrentText(in.end[1]);
        d->endMonthBox()->setCurrentText(in.end[2]);
        d->ruleEndTimeEdit()->setTime(in.endTime);
        return true;
    };
}

// What the city editor shows.
CityInput readCity(const CCityDlg& d) {
    // The braced list is matched to CityInput's fields by position, so its order has to follow the
    // struct's declaration order.
    return {d.nameEdit()->text(),
            d.signBox()->currentText(),
            d.timeAdjustEdit()->time(),
            d.dstAppliedCheck()->isChecked(),
            d.dstAdvanceEdit()->time(),
            d.useRulesCheck()->isChecked(),
            {d.startWeekBox()->currentText(), d.startWeekdayBox()->currentText(), d.startMonthBox()->currentText()},
            d.ruleStartTimeEdit()->time(),
            {d.endWeekBox()->currentText(), d.endWeekdayBox()->currentText(), d.endMonthBox()->currentText()},
            d.ruleEndTimeEdit()->time()};
}

// Paris has a 2006 entry and a 2007 entry that does not fit its Rule (1 January 00:00 to 1 January
// 00:00). editRenames uses this to show that an edit computes 2007 again from the rule as
// 0325010010280200, while 2006 is left alone. Rome has no year entries at all.
const std::string kParisRome =
    "[City]\nName=Paris,Rome\nDisplay=Paris,Rome\n"
    "[Paris]\nAttr=+010010100\nRule=14002010040090200\n2006=0326020010290300\n2007=0101000001010000\n"
    "[Rome]\nAttr=+010010100\nRule=14002010040090200\n";

// The file as its lines, without blank lines and line-end characters.
QStringList iniLines(const TempSettings& settings) {
    // Splitting on '\n' and removing every '\r' makes CRLF and LF files compare alike. Blank lines
    // are dropped, so the space between sections does not count. The order of the remaining lines
    // is kept, so comparisons still check where each key was written.
    QStringList lines;
    for (QString line : QString::fromStdString(settings.read()).split('\n')) {
        line.remove('\r');
        if (!line.trimmed().isEmpty()) lines << line;
    }
    return lines;
}


}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TestCityCommands : public QObject {
    Q_OBJECT
private slots:
    void addChecksDuplicates_data();
    void addChecksDuplicates();
    void addWritesRecordAndYearEntries();
    void editRenames_data();
    void editRenames();
    void editOfCityWithoutAttrOpensCleared();
    void refusedNameReopensEditorWithTypedValues_data();
    void refusedNameReopensEditorWithTypedValues();
    void deleteRemovesFirstMatchingDisplayEntry_data();
    void deleteRemovesFirstMatchingDisplayEntry();
    void deleteOfLastCityLeavesSection();
    void emptyCityBoxIgnoresEditDeleteAndDoubleClick();
    void cancelChangesNothing();
    void yearEditor_data();
    void yearEditor();
    void doubleClickOffRowDoesNothing();
    void failedWriteIsReportedAndStops();
    void failedEditKeepsTheCityAndItsDisplayEntry();
    void settingsFileHoldsExactlyTheValues();
    void typedTextThatNamesNoCityLeavesEveryCityAlone_data();
    void typedTextThatNamesNoCityLeavesEveryCityAlone();
    void typedNameIsTheCityTheButtonsActOn_data();
    void typedNameIsTheCityTheButtonsActOn();
};

void TestCityCommands::addChecksDuplicates_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nameList");
    QTest::addColumn<QStringList>("box");
    QTest::addColumn<bool>("refused");
    // Rows show that names compare without regard to case: PARIS is refused beside Paris. The Name
    // key adds a new city at the end ("Paris,Rome,athens"), while the city box sorts without case,
    // which puts "athens" first.
    QTest::newRow("Paris to no cities") << "" << "Paris" << "Paris" << QStringList{"Paris"} << false;
    QTest::newRow("Rome after Paris") << "[City]\nName=Paris\n" << "Rome" << "Paris,Rome" << QStringList{"Paris", "Rome"}
                                      << false;
    QTest::newRow("PARIS beside Paris") << "[City]\nName=Paris,Rome\n" << "PARIS" << "Paris,Rome"
                                        << QStringList{"Paris", "Rome"} << true;
    QTest::newRow("Athens sorts first") << "[City]\nName=Paris,Rome\n" << "athens" << "Paris,Rome,athens"
                                        << QStringList{"athens", "Paris", "Rome"} << false;
}

void TestCityCommands::addChecksDuplicates() {
    QFETCH(QString, ini);
    QFETCH(QString, name);
    QFETCH(QString, nameList);
    QFETCH(QStringList, box);
    QFETCH(bool, refused);
    // Each row starts from its own settings text; an empty text means no file content at all.
    MainDlgRig w(ini.toStdString());
    w.prompter.steps.push_back(typeName(name));
    w.dlg->OnAddCity();
    QCOMPARE(QString::fromStdString(w.get("City", "Name")), nameList);
    QCOMPARE(w.cityBox(), box);
    // Exactly one editor run is expected: a refused duplicate shows a warning box but does not
    // reopen the editor, unlike the refused names in refusedNameReopensEditorWithTypedValues.
    QCOMPARE(w.prompter.dialogsRun, 1);
    if (refused) {
        QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
        QCOMPARE(w.prompter.boxes[0].caption, QStringLiteral("Warning"));
        QCOMPARE(w.prompter.boxes[0].text, QStringLiteral("City Already Exist"));
        QVERIFY(w.prompter.boxes[0].icon == Prompter::Icon::Warning);
        // w.get gives "?" for a key that is absent, so this shows no [Paris] record was created
        // under the refused name.
        QCOMPARE(w.get("Paris", "Attr"), std::string("?"));  // nothing stored for PARIS either
    } else {
        QVERIFY(w.prompter.boxes.empty());
        QCOMPARE(w.selectedCity(), name);
    }
}

// Worked example: sign "-", adjust 08:00, DST applied with a 1:00 advance and rules on give Attr
// -080010100. The last Sundays of March and October in 2007, at 01:00 and 02:00, give 25 March
// 01:00 to 28 October 02:00, written as 0325010010280200. Entries run from the pinned year 2007 to
// 2016, one per row of the ten-row table, and 2017 stays absent.
void TestCityCommands::addWritesRecordAndYearEntries() {
    MainDlgRig w("");
    CityInput paris{"Paris", "-", QTime(8, 0), true, QTime(1, 0), true, {"Last", "Sun", "Mar"}, QTime(1, 0),
                    {"Last", "Sun", "Oct"}, QTime(2, 0)};
    w.prompter.steps.push_back(typeCity(paris));
    w.dlg->OnAddCity();
    QCOMPARE(w.get("Paris", "Attr"), std::string("-080010100"));
    QCOMPARE(w.get("Paris", "Rule"), std::string("14002010040090200"));
    QCOMPARE(w.get("Paris", "2007"), std::string("0325010010280200"));
    QCOMPARE(w.get("Paris", "2016"), std::string("0327010010300200"));
    QCOMPARE(w.get("Paris", "2017"), std::string("?"));
    QCOMPARE(w.dlg->m_listDst->topLevelItemCount(), 10);
    QVERIFY(w.dlg->m_listDst->isEnabled());
}

void TestCityCommands::editRenames_data() {
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("nameList");
    QTest::addColumn<QStringList>("box");
    QTest::addColumn<QStringList>("display");
    QTest::addColumn<bool>("refused");
    // A rename moves the city to the end of Name and drops its Display entry without adding the
    // new name. "rome" is refused because Rome exists in another letter case. "PARIS" and an
    // unchanged "Paris" are taken, since they name the city being edited.
    QTest::newRow("Paris to Lyon") << "Lyon" << "Rome,Lyon" << QStringList{"Lyon", "Rome"} << QStringList{"Rome"} << false;
    QTest::newRow("Paris to rome") << "rome" << "Paris,Rome" << QStringList{"Paris", "Rome"}
                                   << QStringList{"Paris", "Rome"} << true;
    QTest::newRow("Paris to PARIS") << "PARIS" << "Rome,PARIS" << QStringList{"PARIS", "Rome"} << QStringList{"Rome"}
                                    << false;
    QTest::newRow("Paris unchanged") << "Paris" << "Rome,Paris" << QStringList{"Paris", "Rome"} << QStringList{"Rome"}
                                     << false;
}

void TestCityCommands::editRenames() {
    QFETCH(QString, newName);
    QFETCH(QString, nameList);
    QFETCH(QStringList, box);
    QFETCH(QStringList, display);
    QFETCH(bool, refused);
    MainDlgRig w(kParisRome);
    w.selectCity("Paris");
    w.prompter.steps.push_back(typeName(newName));
    w.dlg->OnEditCity();
    // The Display entry is removed by a queued key, so queued events must run before the Display
    // list is compared.
    runQueuedKeys();
    QCOMPARE(QString::fromStdString(w.get("City", "Name")), nameList);
    QCOMPARE(w.cityBox(), box);
    QCOMPARE(w.displayList(), display);
    QCOMPARE(QString::fromStdString(w.get("City", "Display")), display.join(','));
    QCOMPARE(w.prompter.boxes.size(), std::size_t(refused ? 1 : 0));
    if (refused) {
        QCOMPARE(w.prompter.boxes[0].text, QStringLiteral("City Already Exist"));
        // After a refused rename, the 2007 placeholder is still there, showing that nothing was
        // recomputed.
        QCOMPARE(w.get("Paris", "2007"), std::string("0101000001010000"));
        return;
    }
    QCOMPARE(w.selectedCity(), newName);
    // Sections match without regard to case: PARIS rewrites [Paris].
    if (newName == QStringLiteral("PARIS")) QVERIFY(!QString::fromStdString(w.settings.read()).contains("[PARIS]"));
    // The edited city's entries are computed again; the old section stays.
    const std::string section = newName.toStdString();
    // The record is written under the new name with the same Attr, and 2007 is computed again from
    // the rule. For "PARIS", the new name matches the existing [Paris] section.
    QCOMPARE(w.get(section.c_str(), "Attr"), std::string("+010010100"));
    QCOMPARE(w.get(section.c_str(), "2007"), std::string("0325010010280200"));
    // The old section keeps its Rule and its 2006 entry; a rename does not delete it.
    QCOMPARE(w.get("Paris", "2006"), std::string("0326020010290300"));
    QCOMPARE(w.get("Paris", "Rule"), std::string("14002010040090200"));
}

// Oslo is listed in Name but has no section. The editor opens cleared, with DST and rules off even
// though CityInput's own default has DST applied. Accepting it then writes an all-zero Attr and
// Rule, and the table stays disabled because DST is not applied.
void TestCityCommands::editOfCityWithoutAttrOpensCleared() {
    MainDlgRig w("[City]\nName=Oslo\n");
    CityInput seen;
    w.prompter.steps.push_back([&seen](QDialog& dialog) {
        auto* d = qobject_cast<CCityDlg*>(&dialog);
        if (!d) return false;
        seen = readCity(*d);
        return true;
    });
    w.dlg->OnEditCity();
    QCOMPARE(seen.name, QStringLiteral("Oslo"));
    QCOMPARE(seen.sign, QStringLiteral("+"));  // no sign stored: the box offers "+"
    QCOMPARE(seen.adjust, QTime(0, 0));
    QCOMPARE(seen.advance, QTime(0, 0));
    QVERIFY(!seen.dstApplied);
    QVERIFY(!seen.useRules);
    QCOMPARE(seen.start, (QStringList{"1", "Sun", "Jan"}));
    QCOMPARE(w.get("Oslo", "Attr"), std::string("+000000000"));
    QCOMPARE(w.get("Oslo", "Rule"), std::string("00000000000000000"));
    QVERIFY(!w.dlg->m_listDst->isEnabled());
}

void TestCityCommands::refusedNameReopensEditorWithTypedValues_data() {
    QTest::addColumn<QString>("badName");
    // Each refused name has an empty name, a comma (Name's separator), brackets, a leading or
    // trailing blank, or a tab.
    QTest::newRow("empty") << "";
    QTest::newRow("comma") << "Oslo,Bergen";
    QTest::newRow("bracket") << "[Oslo]";
    QTest::newRow("leading blank") << " Oslo";
    QTest::newRow("trailing blank") << "Oslo ";
    QTest::newRow("tab") << "Os\tlo";
}

void TestCityCommands::refusedNameReopensEditorWithTypedValues() {
    QFETCH(QString, badName);
    MainDlgRig w("[City]\nName=Paris\n");
    // Every field is set to a non-default value so that the reopened editor can be checked to
    // carry each typed value, not its defaults.
    CityInput typed{badName, "-", QTime(3, 30), false, QTime(0, 30), true, {"2", "Fri", "Oct"}, QTime(4, 5),
                    {"Last", "Sat", "Dec"}, QTime(6, 7)};
    w.prompter.steps.push_back(typeCity(typed));
    CityInput reopened;
    // The second run of the editor records what it shows and only replaces the name, so the record
    // stored for Oslo comes from the values typed in the first run.
    w.prompter.steps.push_back([&reopened](QDialog& dialog) {
        auto* d = qobject_cast<CCityDlg*>(&dialog);
        if (!d) return false;
        reopened = readCity(*d);
        d->nameEdit()->setText(QStringLiteral("Oslo"));
        return true;
    });
    w.dlg->OnAddCity();
    // Two runs and one warning: the refusal reopens the editor instead of ending the command.
    QCOMPARE(w.prompter.dialogsRun, 2);
    QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
    QCOMPARE(w.prompter.boxes[0].caption, QStringLiteral("Warning"));
    QVERIFY(w.prompter.boxes[0].icon == Prompter::Icon::Warning);
    QVERIFY(w.prompter.boxes[0].text.startsWith(QStringLiteral("A city name cannot")));
    QCOMPARE(reopened.name, badName);
    QCOMPARE(reopened.sign, typed.sign);
    QCOMPARE(reopened.adjust, typed.adjust);
    QCOMPARE(reopened.dstApplied, typed.dstApplied);
    QCOMPARE(reopened.advance, typed.advance);
    QCOMPARE(reopened.useRules, typed.useRules);
    QCOMPARE(reopened.start, typed.start);
    QCOMPARE(reopened.startTime, typed.startTime);
    QCOMPARE(reopened.end, typed.end);
    QCOMPARE(reopened.endTime, typed.endTime);
    // Oslo is appended after Paris, and its Attr and Rule come from the first run's values: sign
    // "-", 03:30, DST off, advance 00:30.
    QCOMPARE(w.get("City", "Name"), std::string("Paris,Oslo"));
    QCOMPARE(w.get("Oslo", "Attr"), std::string("-033000030"));
    QCOMPARE(w.get("Oslo", "Rule"), std::string("11509040546110607"));
}

void TestCityCommands::deleteRemovesFirstMatchingDisplayEntry_data() {
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("namesAfter");
    QTest::addColumn<QString>("displayAfter");
    // Display entries are matched whole and without regard to case, and only the first match goes.
    // "Par" leaves "Paris" alone, and of two "Paris" entries only the first is removed. "PARIS"
    // counts as Paris, and a city with no Display entry leaves Display untouched.
    QTest::newRow("Par keeps Paris") << "Paris,Par" << "Paris,Par" << "Par" << "Paris" << "Paris";
    QTest::newRow("listed twice") << "Paris,Rome" << "Paris,Rome,Paris" << "Paris" << "Rome" << "Rome,Paris";
    QTest::newRow("other letter case") << "Paris,Rome" << "Rome,PARIS" << "Paris" << "Rome" << "Rome";
    QTest::newRow("not displayed") << "Paris,Rome" << "Rome" << "Paris" << "Rome" << "Rome";
}

void TestCityCommands::deleteRemovesFirstMatchingDisplayEntry() {
    QFETCH(QString, names);
    QFETCH(QString, display);
    QFETCH(QString, city);
    QFETCH(QString, namesAfter);
    QFETCH(QString, displayAfter);
    MainDlgRig w(QStringLiteral("[City]\nName=%1\nDisplay=%2\n").arg(names, display).toStdString());
    w.selectCity(city);
    w.dlg->OnDeleteCity();
    runQueuedKeys();
    QCOMPARE(QString::fromStdString(w.get("City", "Name")), namesAfter);
    QCOMPARE(w.displayList().join(','), displayAfter);
    QCOMPARE(QString::fromStdString(w.get("City", "Display")), displayAfter);
    QVERIFY(!w.cityBox().contains(city));
    // After a delete, the box falls back to its first entry, and no dialog asks for confirmation.
    QCOMPARE(w.dlg->m_comboCity->currentIndex(), 0);
    QCOMPARE(w.prompter.dialogsRun, 0);  // no confirmation
}

// With one city in the box, Delete acts on it without selectCity. Name becomes empty and the table
// is cleared and disabled, but the [Paris] section and its entries stay in the file.
void TestCityCommands::deleteOfLastCityLeavesSection() {
    MainDlgRig w("[City]\nName=Paris\n[Paris]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n");
    w.dlg->OnDeleteCity();
    QCOMPARE(w.get("City", "Name"), std::string());
    QVERIFY(w.cityBox().isEmpty());
    QCOMPARE(w.dlg->m_listDst->topLevelItemCount(), 0);
    QVERIFY(!w.dlg->m_listDst->isEnabled());
    QCOMPARE(w.get("Paris", "Attr"), std::string("+010010100"));
    QCOMPARE(w.get("Paris", "2007"), std::string("0325010010280200"));
}

void TestCityCommands::emptyCityBoxIgnoresEditDeleteAndDoubleClick() {
    // There is no Name key, so the box is empty, while Display still names Paris. The hand-made
    // row uses the table's year text " 2007 ".
    const std::string ini = "[City]\nDisplay=Paris\n";
    MainDlgRig w(ini);
    QTreeWidgetItem row(QStringList{" 2007 ", "Jan 01, 00:00", "Jan 01, 00:00"});
    w.dlg->OnEditCity();
    w.dlg->OnDeleteCity();
    w.dlg->OnDstListDblClk(&row);
    runQueuedKeys();
    QCOMPARE(w.prompter.dialogsRun, 0);
    QVERIFY(w.prompter.boxes.empty());
    // The file is compared byte for byte, so even a rewrite with the same content would fail here.
    QCOMPARE(w.settings.read(), ini);
    QCOMPARE(w.displayList(), QStringList{"Paris"});
}

void TestCityCommands::cancelChangesNothing() {
    MainDlgRig w(kParisRome);
    w.selectCity("Paris");
    // With no steps queued, every dialog is cancelled. The two counted runs are the Add and Edit
    // editors; neither writes anything nor changes the Display list.
    w.dlg->OnAddCity();   // no step: the prompter cancels
    w.dlg->OnEditCity();
    runQueuedKeys();
    QCOMPARE(w.prompter.dialogsRun, 2);
    QCOMPARE(w.settings.read(), kParisRome);
    QCOMPARE(w.displayList(), (QStringList{"Paris", "Rome"}));
}

void TestCityCommands::yearEditor_data() {
    QTest::addColumn<QString>("stored");  // empty: no entry for 2007
    QTest::addColumn<QDate>("shownStart");
    QTest::addColumn<QTime>("shownStartTime");
    QTest::addColumn<QDate>("newEndDate");  // invalid: leave the end as shown
    QTest::addColumn<QTime>("newEndTime");
    QTest::addColumn<QDate>("newStartDate");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("written");  // empty: nothing written
    // An invalid QDate or QTime means "leave this picker as shown".
    const QDate keep;
    // With no 2007 entry, the editor shows 1 January 00:00, and OK writes that as an entry.
    QTest::newRow("no entry, OK") << "" << QDate(2007, 1, 1) << QTime(0, 0) << keep << QTime() << keep << true
                                  << "0101000001010000";
    QTest::newRow("unchanged, OK") << "0325010010280200" << QDate(2007, 3, 25) << QTime(1, 0) << keep << QTime() << keep
                                   << true << "0325010010280200";
    // 25 March 2007 02:00 does not exist in Paris, where this test runs.
    QTest::newRow("start in host's gap") << "0325020010280300" << QDate(2007, 3, 25) << QTime(2, 0) << keep << QTime()
                                         << keep << true << "0325020010280300";
    QTest::newRow("end to 30 Oct 03:15") << "0325010010280200" << QDate(2007, 3, 25) << QTime(1, 0)
                                         << QDate(2007, 10, 30) << QTime(3, 15) << keep << true << "0325010010300315";
    // The pickers hold the row's year: a date of another one stops at its end.
    QTest::newRow("another year not taken") << "0325010010280200" << QDate(2007, 3, 25) << QTime(1, 0) << keep
                                            << QTime() << QDate(2011, 4, 2) << true << "1231010010280200";
    QTest::newRow("29 Feb 2008 not taken for 2007") << "0325010010280200" << QDate(2007, 3, 25) << QTime(1, 0) << keep
                                                    << QTime() << QDate(2008, 2, 29) << true << "1231010010280200";
    // 29 February does not exist in 2007, so the editor shows 28 February, and OK stores 0228.
    QTest::newRow("stored 29 Feb of a common year") << "0229010010280200" << QDate(2007, 2, 28) << QTime(1, 0) << keep
                                                    << QTime() << keep << true << "0228010010280200";
    QTest::newRow("end before start") << "1028020003250300" << QDate(2007, 10, 28) << QTime(2, 0) << keep << QTime()
                                      << keep << true << "1028020003250300";
    // Worked example: month 13 is shown as December, and 24:00 on the 31st as 23:00. April 31
    // becomes April 30, so the stored text 1331240004310000 comes back as 1231230004300000.
    QTest::newRow("impossible entry mended") << "1331240004310000" << QDate(2007, 12, 31) << QTime(23, 0) << keep
                                             << QTime() << keep << true << "1231230004300000";
    QTest::newRow("cancel") << "" << QDate(2007, 1, 1) << QTime(0, 0) << QDate(2007, 5, 5) << QTime(5, 5) << keep
                            << false << "";
}

void TestCityCommands::yearEditor() {
    QFETCH(QString, stored);
    QFETCH(QDate, shownStart);
    QFETCH(QTime, shownStartTime);
    QFETCH(QDate, newEndDate);
    QFETCH(QTime, newEndTime);
    QFETCH(QDate, newStartDate);
    QFETCH(bool, ok);
    QFETCH(QString, written);
    // Paris has no Rule here, so the table's rows come from the stored entry or a default, not
    // from a rule.
    std::string ini = "[City]\nName=Paris\n[Paris]\nAttr=+010010100\n";
    if (!stored.isEmpty()) ini += "2007=" + stored.toStdString() + "\n";
    MainDlgRig w(ini);
    QString caption;
    QDate seenStart;
    QTime seenStartTime;
    // The step captures ok by value and the remaining locals by reference, so the caption and the
    // dates it saw can be read after the dialog closes.
    w.prompter.steps.push_back([&, ok](QDialog& dialog) {
        auto* d = qobject_cast<CYearDstDlg*>(&dialog);
        if (!d) return false;
        caption = d->windowTitle();
        seenStart = d->startDateEdit()->date();
        seenStartTime = d->startTimeEdit()->time();
        if (newStartDate.isValid()) d->startDateEdit()->setDate(newStartDate);
        if (newEndDate.isValid()) d->endDateEdit()->setDate(newEndDate);
        if (newEndTime.isValid()) d->endTimeEdit()->setTime(newEndTime);
        return ok;
    });
    w.dlg->OnDstListDblClk(w.dstRow(QStringLiteral(" 2007 ")));
    QCOMPARE(w.prompter.dialogsRun, 1);
    QCOMPARE(caption, QStringLiteral("DST for year 2007 "));
    QCOMPARE(seenStart, shownStart);
    QCOMPARE(seenStartTime, shownStartTime);
    // With nothing written, the key keeps its stored value, or stays absent ("?") when there was
    // none.
    const std::string expected = written.isEmpty() ? (stored.isEmpty() ? "?" : stored.toStdString()) : written.toStdString();
    QCOMPARE(w.get("Paris", "2007"), expected);
    QCOMPARE(w.get("Paris", "2011"), std::string("?"));
    // The table keeps its ten rows after the edit.
    QCOMPARE(w.dlg->m_listDst->topLevelItemCount(), 10);
}

void TestCityCommands::doubleClickOffRowDoesNothing() {
    MainDlgRig w("[City]\nName=Paris\n[Paris]\nAttr=+010010100\n");
    // A double-click that hits no row passes a null item, and no editor opens.
    w.dlg->OnDstListDblClk(nullptr);
    QCOMPARE(w.prompter.dialogsRun, 0);
}

void TestCityCommands::failedWriteIsReportedAndStops() {
    // The injected writer fails every write with a message naming the path. Both Add and Delete
    // show it in a box and stop, and the box, the Display list and the file stay as they were.
    const FileWriter diskFull = [](const std::filesystem::path& path, const std::string&) {
        return WriteResult{path.string() + ": No space left on device"};
    };
    MainDlgRig w({.content = kParisRome, .writer = diskFull});
    w.prompter.steps.push_back(typeName(QStringLiteral("Oslo")));
    w.dlg->OnAddCity();
    w.selectCity("Rome");
    w.dlg->OnDeleteCity();
    runQueuedKeys();
    QCOMPARE(w.prompter.boxes.size(), std::size_t(2));
    for (const auto& box : w.prompter.boxes) {
        QVERIFY(box.text.contains(QStringLiteral("No space left on device")));
        QVERIFY(box.text.contains(QString::fromStdString(w.settings.path().string())));
    }
    QCOMPARE(w.cityBox(), (QStringList{"Paris", "Rome"}));
    QCOMPARE(w.displayList(), (QStringList{"Paris", "Rome"}));
    QCOMPARE(w.settings.read(), kParisRome);
}

// Nothing of the edit reaches the file, so the window shows the city as it
// was, with its Display entry, and says why once.
void TestCityCommands::failedEditKeepsTheCityAndItsDisplayEntry() {
    // Every write fails, as in failedWriteIsReportedAndStops.
    const FileWriter diskFull = [](const std::filesystem::path& path, const std::string&) {
        return WriteResult{path.string() + ": No space left on device"};
    };
    MainDlgRig w({.content = kParisRome, .writer = diskFull});
    w.selectCity("Paris");
    w.prompter.steps.push_back(typeName(QStringLiteral("Lyon")));
    w.dlg->OnEditCity();
    runQueuedKeys();
    QCOMPARE(w.prompter.boxes.size(), std::size_t(1));
    QVERIFY(w.prompter.boxes[0].text.contains(QStringLiteral("No space left on device")));
    QCOMPARE(w.cityBox(), (QStringList{"Paris", "Rome"}));
    QCOMPARE(w.selectedCity(), QStringLiteral("Paris"));
    QCOMPARE(w.displayList(), (QStringList{"Paris", "Rome"}));
    QCOMPARE(w.settings.read(), kParisRome);
}

// The whole file after adding, editing one year, renaming and deleting.
void TestCityCommands::settingsFileHoldsExactlyTheValues() {
    // One fresh file goes through add, year edit, rename and delete. After each step, the whole
    // file is compared line by line, so any stray key or reordering fails. ">>" here adds Paris to
    // Display.
    MainDlgRig w("");
    w.prompter.steps.push_back(typeCity({"Paris", "+", QTime(1, 0), true, QTime(1, 0), true, {"Last", "Sun", "Mar"},
                                         QTime(1, 0), {"Last", "Sun", "Oct"}, QTime(2, 0)}));
    w.dlg->OnAddCity();
    w.dlg->OnAddToDisplay();
    const QStringList parisEntries = QStringList{"2007=0325010010280200", "2008=0330010010260200",
                                                 "2009=0329010010250200", "2010=0328010010310200",
                                                 "2011=0327010010300200", "2012=0325010010280200",
                                                 "2013=0331010010270200", "2014=0330010010260200",
                                                 "2015=0329010010250200", "2016=0327010010300200"};
    QCOMPARE(iniLines(w.settings),
             QStringList({"[City]", "Name=Paris", "Display=Paris", "[Paris]", "Attr=+010010100",
                          "Rule=14002010040090200"}) +
                 parisEntries);

    w.prompter.steps.push_back([](QDialog& dialog) {
        auto* d = qobject_cast<CYearDstDlg*>(&dialog);
        if (!d) return false;
        d->endDateEdit()->setDate(QDate(2007, 10, 30));
        d->endTimeEdit()->setTime(QTime(3, 15));
        return true;
    });
    w.dlg->OnDstListDblClk(w.dstRow(QStringLiteral(" 2007 ")));
    QStringList edited = parisEntries;
    // The year editor rewrites only the 2007 line; the other nine entries stay as they were.
    edited[0] = "2007=0325010010300315";
    QCOMPARE(iniLines(w.settings),
             QStringList({"[City]", "Name=Paris", "Display=Paris", "[Paris]", "Attr=+010010100",
                          "Rule=14002010040090200"}) +
                 edited);

    w.prompter.steps.push_back(typeName(QStringLiteral("Lyon")));
    w.dlg->OnEditCity();
    runQueuedKeys();
    // The rename empties Display and keeps [Paris] with its edited 2007 entry. A new [Lyon]
    // section gets the same Attr and Rule and entries computed again from the rule, so Lyon's 2007
    // does not carry the hand edit.
    const QStringList afterRename = QStringList({"[City]", "Name=Lyon", "Display=", "[Paris]", "Attr=+010010100",
                                                 "Rule=14002010040090200"}) +
                                    edited + QStringList{"[Lyon]", "Attr=+010010100", "Rule=14002010040090200"} +
                                    parisEntries;
    QCOMPARE(iniLines(w.settings), afterRename);

    // Lyon is the only city, so Delete acts on it. Only Name changes, and both sections stay.
    w.dlg->OnDeleteCity();
    runQueuedKeys();
    QStringList afterDelete = afterRename;
    afterDelete[1] = "Name=";
    QCOMPARE(iniLines(w.settings), afterDelete);
    QVERIFY(w.prompter.boxes.empty());
}

// Text typed into the city box that names no city: the table shows no city,
// and Edit, Delete and >> do nothing to the city selected before; the text stays.
void TestCityCommands::typedTextThatNamesNoCityLeavesEveryCityAlone_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Delete") << "Delete";
    QTest::newRow("Edit") << "Edit";
    QTest::newRow(">>") << ">>";
}

void TestCityCommands::typedTextThatNamesNoCityLeavesEveryCityAlone() {
    QFETCH(QString, button);
    // Paris has a stored 2007 entry, so its table has ten rows before the text is typed. The check
    // after typing shows that the table follows the text in the box.
    const std::string ini = "[City]\nName=Paris,Rome\nDisplay=Paris\n[Paris]\nAttr=+010010100\n"
                            "2007=0325010010280200\n[Rome]\nAttr=+010010100\n";
    MainDlgRig w(ini);
    w.selectCity("Paris");
    QCOMPARE(w.dlg->m_listDst->topLevelItemCount(), 10);
    // Typing a name of no city empties and disables the table at once. Focus stays in the box, so
    // further keys go on typing.
    typeInCityBox(w, QStringLiteral("Atlantis"));
    QCOMPARE(w.dlg->m_listDst->topLevelItemCount(), 0);
    QVERIFY(!w.dlg->m_listDst->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.dlg->m_comboCity);  // typing goes on in the box

    clickButton(w, button);
    QCOMPARE(w.prompter.dialogsRun, 0);
    QVERIFY(w.prompter.boxes.empty());
    QCOMPARE(w.settings.read(), ini);
    QCOMPARE(w.cityBox(), (QStringList{"Paris", "Rome"}));
    QCOMPARE(w.displayList(), QStringList{"Paris"});
    // The typed text is not replaced by the earlier selection, so the buttons acted on no city.
    QCOMPARE(w.cityText(), QStringLiteral("Atlantis"));
    QCOMPARE(w.dlg->m_listDst->topLevelItemCount(), 0);
}

// A typed name is the city, in any letter case, whatever was selected before.
void TestCityCommands::typedNameIsTheCityTheButtonsActOn_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("namesAfter");
    QTest::addColumn<QString>("displayAfter");
    // Delete of "rome" removes Rome in both keys. ">>" appends Rome even though Display already
    // lists it. Edit of "ROME" opens with the stored spelling, and accepting it drops Rome from
    // Display, as any edit does.
    QTest::newRow("Delete Rome") << "Rome" << "Delete" << "Paris" << "Paris";
    QTest::newRow("Delete rome") << "rome" << "Delete" << "Paris" << "Paris";
    QTest::newRow(">> Rome") << "Rome" << ">>" << "Paris,Rome" << "Paris,Rome,Rome";
    QTest::newRow("Edit ROME") << "ROME" << "Edit" << "Paris,Rome" << "Paris";
}

void TestCityCommands::typedNameIsTheCityTheButtonsActOn() {
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, namesAfter);
    QFETCH(QString, displayAfter);
    MainDlgRig w("[City]\nName=Paris,Rome\nDisplay=Paris,Rome\n[Paris]\nAttr=+010010100\n2007=0325010010280200\n"
                 "[Rome]\nAttr=+010010100\nRule=14002010040090200\n2007=0325020010280300\n");
    w.selectCity("Paris");
    QString edited;
    // The step records the name the editor opens with and accepts only the city editor.
    w.prompter.steps.push_back([&](QDialog& dialog) {
        auto* d = qobject_cast<CCityDlg*>(&dialog);
        if (d) edited = d->nameEdit()->text();
        return d != nullptr;
    });
    typeInCityBox(w, typed);
    // The table shows the city typed, not Paris.
    QTreeWidgetItem* row = w.dstRow(QStringLiteral(" 2007 "));
    QVERIFY(row);
    QCOMPARE(row->text(1), QStringLiteral("Mar 25, 02:00"));

    clickButton(w, button);
    QCOMPARE(QString::fromStdString(w.get("City", "Name")), namesAfter);
    QCOMPARE(w.displayList().join(','), displayAfter);
    // In every row, the previously selected Paris keeps its 2007 entry and its place in the box.
    QCOMPARE(QString::fromStdString(w.get("Paris", "2007")), QStringLiteral("0325010010280200"));
    QVERIFY(w.cityBox().contains("Paris"));
    if (button == "Edit") QCOMPARE(edited, QStringLiteral("Rome"));
}


// The host zone is fixed before Qt starts: Paris changes its clocks on days
// the year entries above hold.
int main(int argc, char** argv) { return quorlane::test::qExecInZone<TestCityCommands>("Europe/Paris", argc, argv); }

#include "test_city_commands.moc"
