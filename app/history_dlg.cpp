#include "history_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "history_text.h"

namespace quorlane {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The whole record in words, for the row's tooltip.
QString rowToolTip(const HistoryRecord& r) {
    QString text = qs(formatUtcMillis(r.time)) + QStringLiteral(", ") + qs(r.command);
    if (!r.origin.empty()) text += QStringLiteral(" from the ") + qs(r.origin);
    text += QStringLiteral("\n") + qs(recordDetails(r));
    text += QStringLiteral("\nHost clock %1, time-zone data %2").arg(qs(r.hostClock), qs(r.tzdata));
    if (!r.digest.empty()) text += QStringLiteral("\nMessages %1").arg(qs(r.digest));
    return text;
}

}  // namespace

HistoryDlg::HistoryDlg(const std::vector<HistoryRecord>& records, const QString& settingsFile, const QString& note,
                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("History"));
    auto* heading = new QLabel(QStringLiteral("Device commands with %1, newest first").arg(settingsFile), this);
    heading->setWordWrap(true);
    m_note = new QLabel(note, this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setWordWrap(true);
    m_note->setVisible(!note.isEmpty());
    m_table = new QTableWidget(int(records.size()), 4, this);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Time (UTC)"), QStringLiteral("Command"), QStringLiteral("Outcome"), QStringLiteral("Details")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    int row = 0;
    for (auto it = records.rbegin(); it != records.rend(); ++it, ++row) {
        const QString tip = rowToolTip(*it);
        const QString cells[] = {qs(formatRecordTimeFull(it->time)), qs(it->command),
                                 QString::fromLatin1(recordOutcomeName(it->outcome)), qs(recordDetails(*it))};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(tip);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_note);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(760, 420);
}

}  // namespace quorlane
