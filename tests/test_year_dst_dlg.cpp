// The per-year DST editor: caption, pickers, and values that come back
// exactly as given, even on a host whose own DST change falls on them.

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
    dlg.endDateEdit()->setDate(QDate(2009, 10, 30));
    dlg.endTimeEdit()->setTime(QTime(3, 15, 42));
    dlg.accept();
    QCOMPARE(dlg.m_EndDate.date(), QDate(2009, 10, 30));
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

// The host zone is fixed before Qt starts, so the zone cases above mean the same everywhere.
int main(int argc, char** argv) { return quorlane::test::qExecInZone<TestYearDstDlg>("Europe/Paris", argc, argv); }

#include "test_year_dst_dlg.moc"
