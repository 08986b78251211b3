// The city editor: what it opens with, how it packs and unpacks day codes,
// and that it returns the controls' values on OK and Cancel alike.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

#include "city_dlg.h"

using quorlane::CCityDlg;

// Qt Test cases for CCityDlg: each slot builds its own dialog, writes any preset into its public
// m_ fields before show(), drives the controls, then reads the m_ fields back after accept() or
// reject().
class TestCityDlg : public QObject {
    Q_OBJECT
private slots:
    void opensWithDefaults();
    void presetDayCodesSelectItems_data();
    void presetDayCodesSelectItems();
    void closingPacksDayCodes_data();
    void closingPacksDayCodes();
    void presetSignSelectsItem_data();
    void presetSignSelectsItem();
    void boxesOfferOnlyTheirItems();
    void dstAppliedDisablesNothing();
    void emptyNameIsReturned();
    void timesLoseTheirSeconds();
    void reopeningShowsTheSavedFields();
    void typingStraightAwayGoesToTheName_data();
    void typingStraightAwayGoesToTheName();
    void tabFollowsTheRowsAndEndsOnTheButtons();
};

namespace {

// Returns the week, weekday and month texts of the start row when start is true, else of the end
// row, in the order the data tables list them, so one QCOMPARE checks a whole day code.
QStringList selected(const CCityDlg& dlg, bool start) {
    const QComboBox* week = start ? dlg.startWeekBox() : dlg.endWeekBox();
    const QComboBox* weekday = start ? dlg.startWeekdayBox() : dlg.endWeekdayBox();
    const QComboBox* month = start ? dlg.startMonthBox() : dlg.endMonthBox();
    return {week->currentText(), weekday->currentText(), month->currentText()};
}

}  // namespace

// A dialog shown with no presets; the rule time editors use the HH:mm display format, so they show
// hours and minutes only.
void TestCityDlg::opensWithDefaults() {
    CCityDlg dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Input Dialog"));
    QCOMPARE(dlg.nameEdit()->text(), QString());
    QCOMPARE(dlg.signBox()->currentText(), QStringLiteral("+"));
    QCOMPARE(dlg.timeAdjustEdit()->time(), QTime(0, 0));
    QVERIFY(dlg.dstAppliedCheck()->isChecked());
    QCOMPARE(dlg.dstAdvanceEdit()->time(), QTime(0, 0));
    QVERIFY(!dlg.useRulesCheck()->isChecked());
    const QStringList firstSundayOfJanuary{"1", "Sun", "Jan"};
    QCOMPARE(selected(dlg, true), firstSundayOfJanuary);
    QCOMPARE(selected(dlg, false), firstSundayOfJanuary);
    QCOMPARE(dlg.ruleStartTimeEdit()->time(), QTime(0, 0));
    QCOMPARE(dlg.ruleEndTimeEdit()->time(), QTime(0, 0));
    QCOMPARE(dlg.ruleStartTimeEdit()->displayFormat(), QStringLiteral("HH:mm"));
}

// Day codes pack as week*1000 + weekday*100 + month with zero-based indices, so 4611 is week 4
// ("Last"), weekday 6 ("Sat"), month 11 ("Dec"), and 10 is week 0, weekday 0, month 10 ("1",
// "Sun", "Nov").
void TestCityDlg::presetDayCodesSelectItems_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("last Saturday of December") << 4611 << QStringList{"Last", "Sat", "Dec"};
    QTest::newRow("last Sunday of March") << 4002 << QStringList{"Last", "Sun", "Mar"};
    QTest::newRow("first Sunday of November") << 10 << QStringList{"1", "Sun", "Nov"};
    // Hand-edited digits outside the lists open at the nearest item.
    QTest::newRow("all digits too large") << 5999 << QStringList{"Last", "Sat", "Dec"};
    // 2712 reads as week 2 ("3"), weekday 7 and month 12; only the two out-of-range parts fall
    // back to their last items, Sat and Dec.
    QTest::newRow("weekday 7, month 12") << 2712 << QStringList{"3", "Sat", "Dec"};
    // 65535 reads as week 65, weekday 5 and month 35, so week and month fall back to their last
    // items while weekday 5 stays Fri.
    QTest::newRow("beyond four digits") << 65535 << QStringList{"Last", "Fri", "Dec"};
}

// The presets are written before show(), which is where the test expects the m_ day fields to
// reach the six boxes; both rows must decode the code the same way.
void TestCityDlg::presetDayCodesSelectItems() {
    QFETCH(int, code);
    QFETCH(QStringList, items);
    CCityDlg dlg;
    // The cast is needed because the day fields are 16-bit; 65535 is the largest code that passes
    // through it unchanged.
    dlg.m_nStartDay = static_cast<std::uint16_t>(code);
    dlg.m_nEndDay = static_cast<std::uint16_t>(code);
    dlg.show();
    QCOMPARE(selected(dlg, true), items);
    QCOMPARE(selected(dlg, false), items);
}

// The Cancel rows expect the same packing as OK, so reject() must write the day fields exactly as
// accept() does.
void TestCityDlg::closingPacksDayCodes_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("ok");
    QTest::newRow("Last Sun Mar, OK") << QStringList{"Last", "Sun", "Mar"} << 4002 << true;
    // "2" is week index 1, so the second Sunday of March gives 1*1000 + 0*100 + 2 = 1002.
    QTest::newRow("2 Sun Mar, OK") << QStringList{"2", "Sun", "Mar"} << 1002 << true;
    QTest::newRow("1 Sun Nov, Cancel") << QStringList{"1", "Sun", "Nov"} << 10 << false;
    QTest::newRow("Last Sat Dec, Cancel") << QStringList{"Last", "Sat", "Dec"} << 4611 << false;
}

void TestCityDlg::closingPacksDayCodes() {
    QFETCH(QStringList, items);
    QFETCH(int, code);
    QFETCH(bool, ok);
    CCityDlg dlg;
    dlg.show();
    // The boxes are set by text; setCurrentText on a non-editable box only selects an existing
    // item, so a misspelt item in the data leaves the previous selection and shows up as a wrong
    // code.
    dlg.startWeekBox()->setCurrentText(items[0]);
    dlg.startWeekdayBox()->setCurrentText(items[1]);
    dlg.startMonthBox()->setCurrentText(items[2]);
    dlg.endWeekBox()->setCurrentText(items[0]);
    dlg.endWeekdayBox()->setCurrentText(items[1]);
    dlg.endMonthBox()->setCurrentText(items[2]);
    ok ? dlg.accept() : dlg.reject();
    QCOMPARE(int(dlg.m_nStartDay), code);
    QCOMPARE(int(dlg.m_nEndDay), code);
}

void TestCityDlg::presetSignSelectsItem_data() {
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plus") << "+" << "+";
    QTest::newRow("minus") << "-" << "-";
    // Attr missing or hand-edited: no valid sign, so the box offers "+".
    QTest::newRow("empty") << "" << "+";
    QTest::newRow("unknown") << "x" << "+";
}

// After accept() m_strSign must equal what the box showed, so an empty or unknown preset comes
// back as "+" rather than as the text it was given.
void TestCityDlg::presetSignSelectsItem() {
    QFETCH(QString, preset);
    QFETCH(QString, shown);
    CCityDlg dlg;
    dlg.m_strSign = preset;
    dlg.show();
    QCOMPARE(dlg.signBox()->currentText(), shown);
    dlg.accept();
    QCOMPARE(dlg.m_strSign, shown);
}

// The boxes are checked before show(); being non-editable means only listed items can be picked,
// which keeps the packed indices within 0-4, 0-6 and 0-11.
void TestCityDlg::boxesOfferOnlyTheirItems() {
    CCityDlg dlg;
    for (const QComboBox* box : {dlg.signBox(), dlg.startWeekBox(), dlg.startWeekdayBox(), dlg.startMonthBox(),
                                 dlg.endWeekBox(), dlg.endWeekdayBox(), dlg.endMonthBox()})
        QVERIFY2(!box->isEditable(), qPrintable(box->objectName()));
    // Counts are checked on the start row only: two signs, five weeks, seven weekdays, twelve
    // months.
    QCOMPARE(dlg.signBox()->count(), 2);
    QCOMPARE(dlg.startWeekBox()->count(), 5);
    QCOMPARE(dlg.startWeekdayBox()->count(), 7);
    QCOMPARE(dlg.startMonthBox()->count(), 12);
}

void TestCityDlg::dstAppliedDisablesNothing() {
    CCityDlg dlg;
    dlg.show();
    QTest::mouseClick(dlg.dstAppliedCheck(), Qt::LeftButton);
    QVERIFY(!dlg.dstAppliedCheck()->isChecked());
    QCOMPARE(dlg.m_bDstApplied, 0);  // the click records the state at once
    // The check sits in a QGroupBox that is not checkable, so unchecking it cannot disable the
    // group's other controls the way a checkable group's title box would.
    const auto* group = qobject_cast<QGroupBox*>(dlg.dstAppliedCheck()->parentWidget());
    QVERIFY(group && !group->isCheckable());
    // A sample of the later rows, from the advance time through the end rule time, must stay
    // enabled while DST is off.
    for (const QWidget* w : std::initializer_list<const QWidget*>{
             dlg.dstAdvanceEdit(), dlg.useRulesCheck(), dlg.startWeekBox(), dlg.endMonthBox(), dlg.ruleEndTimeEdit()})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    dlg.dstAdvanceEdit()->setTime(QTime(1, 0));
    dlg.useRulesCheck()->setChecked(true);
    // Values set while DST is off are still returned by accept(): an advance of 1:00 and use-rules
    // 1.
    dlg.accept();
    QCOMPARE(dlg.m_bDstApplied, 0);
    QCOMPARE(dlg.m_DstAdvance, QTime(1, 0));
    QCOMPARE(dlg.m_bUseRules, 1);
}

// Clearing a preset name and pressing OK still gives Accepted with an empty m_strName, so accept()
// does not refuse an empty name.
void TestCityDlg::emptyNameIsReturned() {
    CCityDlg dlg;
    dlg.m_strName = QStringLiteral("Paris");
    dlg.show();
    dlg.nameEdit()->clear();
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.m_strName, QString());
}

// accept() drops seconds rather than rounding them: 5:30:59 becomes 5:30, not 5:31, and 2:00:01
// becomes 2:00.
void TestCityDlg::timesLoseTheirSeconds() {
    CCityDlg dlg;
    dlg.m_TimeAdjust = QTime(5, 30, 59);
    dlg.m_RuleEndTime = QTime(2, 0, 1);
    dlg.show();
    dlg.accept();
    QCOMPARE(dlg.m_TimeAdjust, QTime(5, 30));
    QCOMPARE(dlg.m_RuleEndTime, QTime(2, 0));
}

// One dialog is shown, accepted and shown again; the second show() must display what accept()
// stored, and accept() keeps the comma in "Oslo,Bergen" rather than refusing it.
void TestCityDlg::reopeningShowsTheSavedFields() {
    CCityDlg dlg;
    dlg.show();
    dlg.nameEdit()->setText(QStringLiteral("Oslo,Bergen"));
    dlg.signBox()->setCurrentText(QStringLiteral("-"));
    dlg.startMonthBox()->setCurrentText(QStringLiteral("Oct"));
    dlg.accept();
    dlg.show();
    QCOMPARE(dlg.nameEdit()->text(), QStringLiteral("Oslo,Bergen"));
    QCOMPARE(dlg.signBox()->currentText(), QStringLiteral("-"));
    QCOMPARE(dlg.startMonthBox()->currentText(), QStringLiteral("Oct"));
}

// Add opens on an empty name, Edit on the city's: either way what is typed
// at once is the name, not lost on the OK button.
void TestCityDlg::typingStraightAwayGoesToTheName_data() {
    QTest::addColumn<QString>("preset");
    QTest::newRow("Add") << QString();
    QTest::newRow("Edit") << QStringLiteral("Paris");
}

// Both presets must end with focus on the name field and typing "Oslo" leaving exactly "Oslo", so
// for Edit the preset "Paris" must be replaced as soon as typing starts, not appended to.
void TestCityDlg::typingStraightAwayGoesToTheName() {
    QFETCH(QString, preset);
    CCityDlg dlg;
    dlg.m_strName = preset;
    dlg.show();
    // focusWidget() is null until the window is active, so the wait must come before the focus
    // compare.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.nameEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Oslo"));
    QCOMPARE(dlg.nameEdit()->text(), QStringLiteral("Oslo"));
    // Enter still answers OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.m_strName, QStringLiteral("Oslo"));
}

// Walks the focus chain once from the name field back to itself, so the chain must be a closed
// ring through the name field.
void TestCityDlg::tabFollowsTheRowsAndEndsOnTheButtons() {
    CCityDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QStringList order;
    // The chain holds every widget; those the Tab key stops at, in order.
    QWidget* w = dlg.nameEdit();
    do {
        const auto* button = qobject_cast<QPushButton*>(w);
        // Kept are widgets that take Tab focus, are visible, and are not Qt's own inner widgets,
        // whose object names start with "qt_".
        if (w->focusPolicy() & Qt::TabFocus && w->isVisible() && !w->objectName().startsWith("qt_"))
            order << (button && w->objectName().isEmpty() ? button->text() : w->objectName());
        w = w->nextInFocusChain();
    } while (w != dlg.nameEdit());
    // Only the first six stops and the last two are compared; the stops between them are not
    // checked.
    QCOMPARE(order.mid(0, 6), (QStringList{"cityName", "zone", "sign", "timeAdjust", "dstApplied", "dstAdvance"}));
    QCOMPARE(order.mid(order.size() - 2), (QStringList{"OK", "Cancel"}));
}

QTEST_MAIN(TestCityDlg)
#include "test_city_dlg.moc"
