/*
 * Edits one year's daylight-saving entry: a start date and time and an end date and time, each
 * pair in its own group. presetYearDstDlg turns a stored YearEntry into four QDateTime fields for
 * a given year, clamping numbers no picker can show. When shown, the dialog keeps both date
 * pickers to that year and loads the fields; on OK it writes the pickers back, and yearEntryOf
 * turns the fields into a YearEntry again. Every value and picker uses UTC, so no local time zone
 * shift alters the clock time entered.
 */
#include "dialog_buttons.h"
#include "year_dst_dlg.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "picker_values.h"

namespace quorlane {

// In UTC no date and time falls into a local daylight-saving gap, so 02:30 on a spring-forward day
// stays 02:30.
QDateTime calendarDateTime(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::UTC); }

namespace {

QDateEdit* makeDatePicker(const QString& name, const QString& spoken) {
    auto* edit = new QDateEdit;
    edit->setAccessibleName(spoken);
    edit->setTimeSpec(Qt::UTC);
    // Uses the short date format of the default locale.
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    edit->setCalendarPopup(true);
    edit->setObjectName(name);
    return edit;
}

QTimeEdit* makeUtcTimePicker(const QString& name, const QString& spoken) {
    auto* edit = new QTimeEdit;
    edit->setAccessibleName(spoken);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setObjectName(name);
    return edit;
}

QGroupBox* makeGroup(const QString& title, QDateEdit* date, QTimeEdit* time) {
    auto* group = new QGroupBox(title);
    auto* row = new QHBoxLayout(group);
    row->addWidget(date);
    row->addWidget(time);
    return group;
}

// The entry holds no year: a picker that offered another would store a month
// and day the row's year may not have (29 February of a common year).
void keepToYearOf(QDateEdit* edit, const QDateTime& value) {
    // An invalid field leaves the picker's range as it was.
    if (!value.isValid()) return;
    const int year = value.date().year();
    // For a 2024 value the picker offers 1 January to 31 December 2024 only.
    edit->setDateRange(QDate(year, 1, 1), QDate(year, 12, 31));
}

// Room for the whole caption beside the title bar's icon and three buttons.
// The window manager's title font is not known here: taken as a bold and
// somewhat larger one than the dialog's, as most draw it.
int captionWidth(const QWidget& window) {
    QFont title = window.font();
    title.setBold(true);
    if (title.pointSizeF() > 0) title.setPointSizeF(title.pointSizeF() * 1.25);
    const QFontMetrics metrics(title);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    // Five slots, each the bar height or 1.5 text lines if that is larger, hold the icon, the
    // three buttons and the rest: a title 200 pixels wide with a 30-pixel bar needs 350.
    return metrics.horizontalAdvance(window.windowTitle()) + 5 * std::max(bar, metrics.height() * 3 / 2);
}

// Stores midnight; only the date part of this field is read back.
QDateTime pickedDate(const QDateEdit* edit) { return calendarDateTime(edit->date(), QTime(0, 0)); }

// Seconds are never stored.
QDateTime pickedTime(const QTimeEdit* edit) {
    // Keeps the time picker's own date; yearEntryOf reads only the hour and minute of this field.
    return calendarDateTime(edit->date(), QTime(edit->time().hour(), edit->time().minute()));
}

}  // namespace

// Until the first show the window reads "Dialog"; OnInitDialog puts up the given title.
CYearDstDlg::CYearDstDlg(const QString& title, QWidget* parent) : QDialog(parent), m_strTitle(title) {
    setWindowTitle(QStringLiteral("Dialog"));
    // Each picker named on its own: the group's title alone would name two.
    m_dateStart = makeDatePicker(QStringLiteral("startDate"), QStringLiteral("Start date (normal time)"));
    m_timeStart = makeUtcTimePicker(QStringLiteral("startTime"), QStringLiteral("Start time (normal time)"));
    m_dateEnd = makeDatePicker(QStringLiteral("endDate"), QStringLiteral("End date (DST time)"));
    m_timeEnd = makeUtcTimePicker(QStringLiteral("endTime"), QStringLiteral("End time (DST time)"));

    QDialogButtonBox* buttons = okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeGroup(QStringLiteral("Start (Normal Time)"), m_dateStart, m_timeStart));
    layout->addWidget(makeGroup(QStringLiteral("End (DST Time)"), m_dateEnd, m_timeEnd));
    layout->addWidget(buttons);
}

// A field that is not valid leaves its picker at the value it already had.
void CYearDstDlg::OnInitDialog() {
    keepToYearOf(m_dateStart, m_StartDate);
    keepToYearOf(m_dateEnd, m_EndDate);
    if (m_StartDate.isValid()) m_dateStart->setDate(m_StartDate.date());
    if (m_StartTime.isValid()) m_timeStart->setTime(m_StartTime.time());
    if (m_EndDate.isValid()) m_dateEnd->setDate(m_EndDate.date());
    if (m_EndTime.isValid()) m_timeEnd->setTime(m_EndTime.time());
    setWindowTitle(m_strTitle);
    // Wide enough for both the layout and the whole caption, so the title is not cut off.
    setMinimumWidth(std::max(layout()->minimumSize().width(), captionWidth(*this)));
}

void CYearDstDlg::saveFields() {
    m_StartDate = pickedDate(m_dateStart);
    m_StartTime = pickedTime(m_timeStart);
    m_EndDate = pickedDate(m_dateEnd);
    m_EndTime = pickedTime(m_timeEnd);
}

void CYearDstDlg::done(int result) {
    // Cancel leaves the fields exactly as they were preset.
    if (result == QDialog::Accepted) saveFields();
    QDialog::done(result);
}

void CYearDstDlg::showEvent(QShowEvent* event) {
    // Only program-made shows reload the pickers, so restoring a minimised window keeps what the
    // operator entered.
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
}

// Each date field shares one value with its time field; each picker later reads only its own part.
void presetYearDstDlg(CYearDstDlg& dlg, const YearEntry& e, int year) {
    dlg.m_StartDate = dlg.m_StartTime =
        calendarDateTime(clampedDate(year, e.startMonth, e.startDay), clampedTime(e.startHour, e.startMinute));
    dlg.m_EndDate = dlg.m_EndTime =
        calendarDateTime(clampedDate(year, e.endMonth, e.endDay), clampedTime(e.endHour, e.endMinute));
}

// Takes month and day from the date fields and hour and minute from the time fields; the year is
// not kept.
YearEntry yearEntryOf(const CYearDstDlg& dlg) {
    const QDate start = dlg.m_StartDate.date();
    const QTime startTime = dlg.m_StartTime.time();
    const QDate end = dlg.m_EndDate.date();
    const QTime endTime = dlg.m_EndTime.time();
    return YearEntry{start.month(), start.day(), startTime.hour(), startTime.minute(),
                     end.month(),   end.day(),   endTime.hour(),   endTime.minute()};
}

}  // namespace quorlane
