#pragma once
// History...: the records of one settings file in a table (time, command,
// outcome, details), newest first, with a note when some lines of the
// history file are not records. It follows the history while it is open: a
// timed Sync, or another program's command, shows up as it is recorded.

#include <QDialog>
#include <QTimer>
#include <string>
#include <vector>

#include "history_file.h"
#include "history_record.h"

class QLabel;
class QTableWidget;

namespace quorlane {

class HistoryDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the records of `history` kept for the settings file `settings`
    // (as records name it).
    HistoryDlg(const HistoryLog& history, std::string settings, QWidget* parent = nullptr);

    // Reads the history again and shows it, the selected record kept.
    void refresh();

    QTableWidget* table() const { return m_table; }
    QLabel* noteLabel() const { return m_note; }

private:
    // Reads again when the history may have changed.
    void follow();
    // `records` oldest first; `note` says what could not be read, or that there is nothing.
    void showRecords(const std::vector<HistoryRecord>& records, const QString& note);

    const HistoryLog& m_history;
    std::string m_settings;
    std::string m_stamp;
    std::size_t m_shownCount = 0;
    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
    QTimer m_timer;
};

}  // namespace quorlane
