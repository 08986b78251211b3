#include "preview_panel.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "clock.h"
#include "clock_preview.h"
#include "profile.h"

namespace quorlane {

PreviewPanel::PreviewPanel(const Profile& profile, const Clock& clock, QWidget* parent)
    : QGroupBox(QStringLiteral("Clock Preview"), parent), m_profile(profile), m_clock(clock) {
    m_lines = new QTreeWidget(this);
    m_lines->setObjectName(QStringLiteral("preview"));
    m_lines->setRootIsDecorated(false);
    m_lines->setSelectionMode(QAbstractItemView::NoSelection);
    m_lines->setFocusPolicy(Qt::NoFocus);
    m_lines->setHeaderLabels({QStringLiteral("Slot"), QStringLiteral("City"), QStringLiteral("Shows")});
    m_lines->setMinimumHeight(110);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lines);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPanel::refresh);
    m_timer.start();
    refresh();
}

void PreviewPanel::refresh() {
    const bool twentyFour = clockShows24Hour(m_profile);
    const auto lines = previewDisplay(m_profile, m_clock.nowUtc());
    // Rows are reused so the list does not flicker every second.
    while (m_lines->topLevelItemCount() > int(lines.size())) delete m_lines->takeTopLevelItem(m_lines->topLevelItemCount() - 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QTreeWidgetItem* item = m_lines->topLevelItem(int(i));
        if (!item) item = new QTreeWidgetItem(m_lines);
        item->setText(0, QStringLiteral("%1").arg(lines[i].slot, 2, 10, QLatin1Char('0')));
        item->setText(1, QString::fromStdString(lines[i].name));
        QString shown = QString::fromStdString(formatShownTime(lines[i].shown.time, twentyFour));
        if (lines[i].shown.inDst) shown += QStringLiteral("  DST");
        item->setText(2, shown);
    }
    m_lines->header()->resizeSections(QHeaderView::ResizeToContents);
}

}  // namespace quorlane
