/*
 * Builds the Check dialog. A summary label sits above a five-column tree. Each check adds one row
 * when its zone is unknown. Otherwise it adds one row for a differing Attr and one for each
 * differing year. The Take button is enabled only when some city with a known zone differs. The
 * dialog itself writes nothing.
 */
#include "zone_check_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlane {

namespace {

void addRow(QTreeWidget* list, const ZoneCityCheck& c, const QString& what, const QString& stored, const QString& zone) {
    list->addTopLevelItem(new QTreeWidgetItem(
        QStringList{QString::fromStdString(c.city), QString::fromStdString(c.zone.zoneId), what, stored, zone}));
}

}  // namespace

QString zoneCheckSummary(const std::vector<ZoneCityCheck>& checks) {
    // Counts unknown zones as differing too, since differs() includes !zone.ok(). Two differing of
    // five checks reads "2 of 5 cities …".
    const auto differing = std::count_if(checks.begin(), checks.end(), [](const ZoneCityCheck& c) { return c.differs(); });
    if (checks.empty()) return QStringLiteral("No city is taken from a time zone.");
    if (differing == 0) return QStringLiteral("Every city taken from a time zone agrees with its zone.");
    return QStringLiteral("%1 of %2 cities taken from a time zone differ from their zone.").arg(differing).arg(checks.size());
}

ZoneCheckDlg::ZoneCheckDlg(const std::vector<ZoneCityCheck>& checks, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Check"));
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("differences"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("City"), QStringLiteral("Zone"), QStringLiteral("Year"),
                             QStringLiteral("Stored"), QStringLiteral("Zone's")});
    bool canTake = false;
    for (const ZoneCityCheck& c : checks) {
        if (!c.zone.ok()) {
            // The Year and Stored columns stay empty, and canTake is not set. So a list made only
            // of unknown zones leaves Take disabled.
            addRow(m_list, c, QString(), QString(), QStringLiteral("not known to this system"));
            continue;
        }
        // A known zone that differs in neither Attr nor any year adds no row.
        canTake = canTake || c.differs();
        if (c.attrDiffers)
            addRow(m_list, c, QStringLiteral("Attr"), QString::fromStdString(c.storedAttr),
                   QString::fromStdString(c.zone.attr().format()));
        for (const YearDifference& d : c.differences)
            addRow(m_list, c, QString::number(d.year), QString::fromStdString(d.stored), QString::fromStdString(d.zone));
    }
    // Runs after all rows are added, so the column widths fit the longest text.
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* take = buttons->button(QDialogButtonBox::Ok);
    take->setText(QStringLiteral("Take the zone's dates"));
    take->setEnabled(canTake);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Close"));
    // Accept only closes the dialog; the caller decides what to write from the result.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(zoneCheckSummary(checks)));
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(560, 320);
}

}  // namespace quorlane
