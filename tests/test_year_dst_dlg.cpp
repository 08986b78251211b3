// The per-year DST editor: caption, pickers, and values that come back
// exactly as given, even on a host whose own DST change falls on them.

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGroupBox>
#include <QTimeEdit>
#include <QtTest>

#include "picker_values.h"
#include "qtest_in_zone.h"
#include "year_dst_dlg.h"

using quorlane::calendarDateTime;
using quorlane::CYearDstDlg;

class TestYearDstDlg : public QObject {
    Q_OBJECT
private slots:
    void opensWithCaptionAndPickers();
    void okReturnsValuesInsideHostDstChanges_data();
    void okReturnsValuesInsideHostDstChanges();
    void okReturnsChangedPickers();
    void cancelKeepsFields();
    void impossibleStoredValuesOpenAtNearestValid_data();
    void impossibleStoredValuesOpenAtNearestValid();
    void datePickersOfferOnlyTheRowsYear_data();
    void datePickersOfferOnlyTheRowsYear();
    void keysCannotLeaveTheRowsYear();
    void wholeCaptionFits_data();
    void wholeCaptionFits();
};

namespace {

void preset(CYearDstDlg& dlg, const QDateTime& start, const QDateTime& end) {
    dlg.m_StartDate = dlg.m_StartTime = start;
    dlg.m_EndDate = dlg.m_EndTime = end;
}

}  // namespace

void TestYearDstDlg::opensWithCaptionAndPickers() {
    CYearDstDlg dlg(QStringLiteral("DST for year 2007 "));
    preset(dlg, calendarDateTime(QDate(2007, 3, 25), QTime(1, 0)), calendarDateTime(QDate(2007, 10, 28), QTime(2, 0)));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("DST for year 2007 "));
    QStringList groups;
    for (const QGroupBox* g : dlg.findChildren<QGroupBox*>()) groups << g->title();
    QCOMPARE(groups, (QStringList{"Start (Normal Time)", "End (DST Time)"}));
    for (const QDateEdit* d : {dlg.startDateEdit(), dlg.endDateEdit()}) {
        QVERIFY(d->calendarPopup());
        QCOMPARE(d->displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));
    }
    QCOMPARE(dlg.startTimeEdit()->displayFormat(), QStringLiteral("HH:mm"));
    QCOMPARE(dlg.endTimeEdit()->displayFormat(), QStringLiteral("HH:mm"));
    QCOMPARE(dlg.startDateEdit()->date(), QDate(2007, 3, 25));
    QCOMPARE(dlg.startTimeEdit()->time(), QTime(1, 0));
    QCOMPARE(dlg.endDateEdit()->date(), QDate(2007, 10, 28));
    QCOMPARE(dlg.endTimeEdit()->time(), QTime(2, 0));
}

// The test runs in Europe/Paris: 25 March 2007 02:00-03:00 does not exist
// there and 28 October 2007 02:00-03:00 happens twice.
void TestYearDstDlg::okReturnsValuesInsideHostDstChanges_data() {
    QTest::addColumn<QDate>("startDate");
    QTest::addColumn<QTime>("startTime");
    QTest::addColumn<QDate>("endDate");
    QTest::addColumn<QTime>("endTime");
    QTest::newRow("start in the gap") << QDate(2007, 3, 25) << QTime(2, 0) << QDate(2007, 10, 28) << QTime(3, 0);
    QTest::newRow("start at 02:30 in the gap") << QDate(2007, 3, 25) << QTime(2, 30) << QDate(2007, 10, 28)
                                               << QTime(2, 30);
    QTest::newRow("end before start") << QDate(2007, 10, 28) << QTime(2, 0) << QDate(2007, 3, 25) << QTime(3, 0);
}

void TestYearDstDlg::okReturnsValuesInsideHostDstChanges() {
    QFETCH(QDate, startDate);
    QFETCH(QTime, startTime);
    QFETCH(QDate, endDate);
    QFETCH(QTime, endTime);
    CYearDstDlg dlg(QStringLiteral("DST for year 2007 "));
    preset(dlg, calendarDateTime(startDate, startTime), calendarDateTime(endDate, endTime));
    dlg.show();
    dlg.accept();
    QCOMPARE(dlg.m_StartDate.date(), startDate);
    QCOMPARE(dlg.m_StartTime.time(), startTime);
    QCOMPARE(dlg.m_EndDate.date(), endDate);
    QCOMPARE(dlg.m_EndTime.time(), endTime);
}

void TestYearDstDlg::okReturnsChangedPickers() {
    CYearDstDlg dlg(QStringLiteral("DST for year 2007 "));
    preset(dlg, calendarDateTime(QDate(2007, 3, 25), QTime(1, 0)), calendarDateTime(QDate(2007, 10, 28), QTime(2, 0)));
    dlg.show();
    dlg.endDateEdit()->setDate(QDate(2007, 10, 30));
    dlg.endTimeEdit()->setTime(QTime(3, 15, 42));
    dlg.accept();
    QCOMPARE(dlg.m_EndDate.date(), QDate(2007, 10, 30));
    QCOMPARE(dlg.m_EndTime.time(), QTime(3, 15));  // seconds are never kept
    QCOMPARE(dlg.m_StartDate.date(), QDate(2007, 3, 25));
}

void TestYearDstDlg::cancelKeepsFields() {
    CYearDstDlg dlg(QStringLiteral("DST for year 2007 "));
    const QDateTime start = calendarDateTime(QDate(2007, 3, 25), QTime(1, 0));
    const QDateTime end = calendarDateTime(QDate(2007, 10, 28), QTime(2, 0));
    preset(dlg, start, end);
    dlg.show();
    dlg.startDateEdit()->setDate(QDate(2007, 4, 1));
    dlg.reject();
    QCOMPARE(dlg.m_StartDate, start);
    QCOMPARE(dlg.m_EndTime, end);
}

void TestYearDstDlg::impossibleStoredValuesOpenAtNearestValid_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("shown");
    QTest::newRow("month 13") << 13 << 5 << QDate(2007, 12, 5);
    QTest::newRow("month 00, day 00") << 0 << 0 << QDate(2007, 1, 1);
    QTest::newRow("31 April") << 4 << 31 << QDate(2007, 4, 30);
    QTest::newRow("29 February, common year") << 2 << 29 << QDate(2007, 2, 28);
}

void TestYearDstDlg::impossibleStoredValuesOpenAtNearestValid() {
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, shown);
    QCOMPARE(quorlane::clampedDate(2007, month, day), shown);
    QCOMPARE(quorlane::clampedDate(2008, 2, 29), QDate(2008, 2, 29));
    QCOMPARE(quorlane::clampedTime(24, 60), QTime(23, 59));
}

// The entry stores no year: a date of another year would come back as a month
// and day the row's year may lack (29 February 2008 stored for 2009).
void TestYearDstDlg::datePickersOfferOnlyTheRowsYear_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("tried");
    QTest::addColumn<QDate>("kept");
    QTest::newRow("29 Feb of a leap year, common row") << 2009 << QDate(2008, 2, 29) << QDate(2009, 1, 1);
    QTest::newRow("a later year") << 2009 << QDate(2011, 4, 2) << QDate(2009, 12, 31);
    QTest::newRow("29 Feb, leap row") << 2008 << QDate(2008, 2, 29) << QDate(2008, 2, 29);
    QTest::newRow("31 Dec of the row") << 2027 << QDate(2027, 12, 31) << QDate(2027, 12, 31);
}

void TestYearDstDlg::datePickersOfferOnlyTheRowsYear() {
    QFETCH(int, year);
    QFETCH(QDate, tried);
    QFETCH(QDate, kept);
    CYearDstDlg dlg(QStringLiteral("DST for year %1 ").arg(year));
    preset(dlg, calendarDateTime(QDate(year, 3, 1), QTime(1, 0)), calendarDateTime(QDate(year, 10, 1), QTime(2, 0)));
    dlg.show();
    for (QDateEdit* d : {dlg.startDateEdit(), dlg.endDateEdit()}) {
        QCOMPARE(d->minimumDate(), QDate(year, 1, 1));
        QCOMPARE(d->maximumDate(), QDate(year, 12, 31));
        QCOMPARE(d->calendarWidget()->minimumDate(), QDate(year, 1, 1));
        QCOMPARE(d->calendarWidget()->maximumDate(), QDate(year, 12, 31));
        d->setDate(tried);
        QCOMPARE(d->date(), kept);
    }
    dlg.accept();
    QCOMPARE(quorlane::yearEntryOf(dlg).format().substr(0, 4), kept.toString("MMdd").toStdString());
}

// As the operator edits: the year field does not move, and the day of a
// common year's February stops at 28.
void TestYearDstDlg::keysCannotLeaveTheRowsYear() {
    CYearDstDlg dlg(QStringLiteral("DST for year 2009 "));
    preset(dlg, calendarDateTime(QDate(2009, 2, 27), QTime(1, 0)), calendarDateTime(QDate(2009, 10, 25), QTime(2, 0)));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QDateEdit* start = dlg.startDateEdit();
    start->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));  // sections at known places, whatever the locale
    start->setFocus();
    // Down to 2008, up to the 29th: the way 0229 once got stored for 2009.
    start->setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(start, Qt::Key_Down);
    QCOMPARE(start->date().year(), 2009);
    start->setCurrentSection(QDateTimeEdit::DaySection);
    for (int i = 0; i < 3; ++i) QTest::keyClick(start, Qt::Key_Up);
    QCOMPARE(start->date(), QDate(2009, 2, 28));
    // Typed, a 29 in February 2009 is not taken either.
    start->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(start, QStringLiteral("29"));
    QTest::keyClick(start, Qt::Key_Tab);
    QCOMPARE(start->date().month(), 2);
    QVERIFY(start->date().day() <= 28);
    QTest::keyClick(&dlg, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(quorlane::yearEntryOf(dlg).format().substr(0, 4), std::string("0228"));
}

// The caption was cut in the middle ("DST for...ar 2009"): the dialog is as
// wide as the caption needs beside the title bar's buttons.
void TestYearDstDlg::wholeCaptionFits_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("a row's caption") << QStringLiteral("DST for year 2009 ");
    // Wider than the pickers: the dialog follows the caption, not its controls.
    QTest::newRow("wider than the controls") << QStringLiteral("DST for year 2009 ").repeated(4);
}

void TestYearDstDlg::wholeCaptionFits() {
    QFETCH(QString, caption);
    CYearDstDlg dlg(caption);
    preset(dlg, calendarDateTime(QDate(2009, 3, 1), QTime(1, 0)), calendarDateTime(QDate(2009, 10, 1), QTime(2, 0)));
    dlg.show();
    QFont bold = dlg.font();
    bold.setBold(true);
    const int captionPx = QFontMetrics(bold).horizontalAdvance(dlg.windowTitle());
    // The window manager may shrink it to its minimum, never below.
    const int room = captionPx + 4 * QFontMetrics(bold).height();
    QVERIFY2(dlg.minimumWidth() >= room,
             qPrintable(QString("at least %1 px wide for a caption of %2 px").arg(dlg.minimumWidth()).arg(captionPx)));
    QVERIFY(dlg.width() >= room);
}

// The host zone is fixed before Qt starts, so the zone cases above mean the same everywhere.
int main(int argc, char** argv) { return quorlane::test::qExecInZone<TestYearDstDlg>("Europe/Paris", argc, argv); }

#include "test_year_dst_dlg.moc"
