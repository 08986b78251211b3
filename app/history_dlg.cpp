/*
 * A dialog that lists the history records of one settings file. refresh reads the log, applies
 * withoutEndedStarts, keeps only the records whose clock.settings equals the given file, and
 * chooses a note. showRecords then fills the table newest first. A one-second timer calls follow,
 * which calls refresh only when the log's stamp has changed. When the log gives no stamp, follow
 * refreshes only when the count of this file's records differs from the rows shown.
 */
#include "history_dlg.h"

#include <QDialogButtonBox>
#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accessible_names.h"
#include "history_text.h"

namespace quorlane {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The whole record in words, for the row's tooltip.
QString rowToolTip(const HistoryRecord& r) {
    // The tooltip joins time, command, optional origin, details, host clock, time-zone data and
    // optional message digest, one part per line.
    QString text = qs(formatUtcMillis(r.time)) + QStringLiteral(", ") + QString::fromLatin1(recordCommandName(r.command));
    if (!r.origin.empty()) text += QStringLiteral(" from the ") + qs(r.origin);
    text += QStringLiteral("\n") + qs(recordDetails(r));
    text += QStringLiteral("\nHost clock %1, time-zone data %2").arg(qs(r.hostClock), qs(r.tzdata));
    if (!r.digest.empty()) text += QStringLiteral("\nMessages %1").arg(qs(r.digest));
    return text;
}

}  // namespace

// The log is held by reference, so it must outlive the dialog.
HistoryDlg::HistoryDlg(const HistoryLog& history, std::string settings, QWidget* parent)
    : QDialog(parent), m_history(history), m_settings(std::move(settings)) {
    setWindowTitle(QStringLiteral("History"));
    // A long path is shortened in the heading (whole in its tooltip), never widening the dialog.
    const QString file = qs(m_settings);
    auto* heading = new QLabel(QStringLiteral("Device commands with %1, newest first").arg(shortenedName(file, 80)), this);
    heading->setWordWrap(true);
    heading->setToolTip(file);
    // The accessible name carries the whole path, which the visible heading may shorten.
    heading->setAccessibleName(QStringLiteral("Device commands with %1, newest first").arg(file));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setWordWrap(true);
    m_table = new QTableWidget(0, 4, this);
    m_table->setAccessibleName(QStringLiteral("Device commands"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Time (UTC)"), QStringLiteral("Command"), QStringLiteral("Outcome"), QStringLiteral("Details")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_note);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    // refresh runs before resizeColumnsToContents, so the columns fit the first records.
    refresh();
    m_table->resizeColumnsToContents();
    resize(760, 420);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &HistoryDlg::follow);
    m_timer.start();
}

void HistoryDlg::refresh() {
    // The stamp is taken before the read. A write between the two leaves an old stamp, so the next
    // follow reads again and nothing is missed.
    m_stamp = m_history.stamp();
    const HistoryRead read = m_history.read();
    std::vector<HistoryRecord> mine;
    // withoutEndedStarts is applied to all records before they are filtered by settings file.
    for (HistoryRecord& r : withoutEndedStarts(read.records))
        if (r.clock.settings == m_settings) mine.push_back(std::move(r));
    QString note = qs(read.error);
    // A skipped-lines note replaces the read error. The "nothing recorded" note appears only when
    // there is neither.
    if (read.skipped > 0) note = qs(skippedLinesText("the history", read.skipped));
    if (mine.empty() && note.isEmpty()) note = QStringLiteral("No device command is recorded for this settings file yet.");
    showRecords(mine, note);
}

void HistoryDlg::follow() {
    // A history that cannot tell its changes is read each time, and shown
    // again only when it holds another number of records.
    const std::string stamp = m_history.stamp();
    // An unchanged, non-empty stamp means nothing is read.
    if (!stamp.empty() && stamp == m_stamp) return;
    if (stamp.empty()) {
        const HistoryRead read = m_history.read();
        // This count compares records by settings file only, with no withoutEndedStarts, against
        // m_shownCount.
        const auto count = std::size_t(std::count_if(read.records.begin(), read.records.end(),
                                                     [this](const HistoryRecord& r) { return r.clock.settings == m_settings; }));
        if (count == m_shownCount) return;
    }
    refresh();
}

void HistoryDlg::showRecords(const std::vector<HistoryRecord>& records, const QString& note) {
    // The record selected stays selected as newer ones come in above it.
    const int selected = m_table->currentRow();
    // The selection is remembered as its distance from the oldest record. Example: 5 rows with row
    // 1 selected give 5 − 1 − 1 = 3. After two newer records arrive, 7 − 1 − 3 = 3 is selected,
    // which is the same record two rows lower.
    const int fromOldest = selected < 0 ? -1 : int(m_shownCount) - 1 - selected;
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // setRowCount drops rows past the new count, and setItem replaces the items in each kept row.
    m_table->setRowCount(int(records.size()));
    int row = 0;
    // The records come oldest first and are walked backwards, so row 0 holds the newest.
    for (auto it = records.rbegin(); it != records.rend(); ++it, ++row) {
        const QString tip = rowToolTip(*it);
        const QString cells[] = {qs(formatRecordTimeFull(it->time)), QString::fromLatin1(recordCommandName(it->command)),
                                 qs(recordOutcomeText(*it)), qs(recordDetails(*it))};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(tip);
            m_table->setItem(row, column, item);
        }
    }
    m_shownCount = records.size();
    // The record is selected again only when its position still lies within the new rows.
    if (fromOldest >= 0 && fromOldest < int(records.size())) m_table->selectRow(int(records.size()) - 1 - fromOldest);
}

}  // namespace quorlane
