#pragma once
// History...: the records of one settings file in a table (time, command,
// outcome, details), newest first, with a note when some lines of the
// history file are not records.

#include <QDialog>
#include <vector>

#include "history_record.h"

class QLabel;
class QTableWidget;

namespace quorlane {

class HistoryDlg : public QDialog {
    Q_OBJECT
public:
    // `records` oldest first, as the history file holds them; `note` says
    // what could not be read (empty when all could).
    HistoryDlg(const std::vector<HistoryRecord>& records, const QString& settingsFile, const QString& note,
               QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QLabel* noteLabel() const { return m_note; }

private:
    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace quorlane
