#pragma once
// The per-year DST editor (template 134): one year's start (normal time) and
// end (DST time) of a city. Values are the city's calendar dates and times;
// the fields and pickers are kept in UTC so the host's time zone never shifts
// them (a start inside the host's own DST gap comes back unchanged).

#include <QDateTime>
#include <QDialog>
#include <QString>

#include "city_record.h"

class QDateEdit;
class QTimeEdit;

namespace quorlane {

class CYearDstDlg : public QDialog {
    Q_OBJECT
public:
    explicit CYearDstDlg(const QString& title, QWidget* parent = nullptr);

    QString m_strTitle;
    QDateTime m_StartDate;  // month and day used
    QDateTime m_StartTime;  // hour and minute used
    QDateTime m_EndDate;
    QDateTime m_EndTime;

    QDateEdit* startDateEdit() const { return m_dateStart; }
    QTimeEdit* startTimeEdit() const { return m_timeStart; }
    QDateEdit* endDateEdit() const { return m_dateEnd; }
    QTimeEdit* endTimeEdit() const { return m_timeEnd; }

    // Loads the fields into the pickers; runs each time the dialog is shown.
    // A date picker offers only dates of its field's year (the row's): the
    // entry keeps no year, so no other year's 29 February can slip in.
    void OnInitDialog();
    // Saves the pickers into the fields (on OK).
    void saveFields();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QDateEdit* m_dateStart = nullptr;
    QTimeEdit* m_timeStart = nullptr;
    QDateEdit* m_dateEnd = nullptr;
    QTimeEdit* m_timeEnd = nullptr;
};

// A date and time of day as a zone-free value.
QDateTime calendarDateTime(const QDate& date, const QTime& time);

// Sets the four fields from a stored entry, both halves in `year`. Fields no
// picker can show (month 13, 31 April, hour 24) open at the nearest valid value.
void presetYearDstDlg(CYearDstDlg& dlg, const YearEntry& entry, int year);
// The entry the fields describe: month and day of the date fields, hour and
// minute of the time fields; years and seconds are dropped.
YearEntry yearEntryOf(const CYearDstDlg& dlg);

}  // namespace quorlane
