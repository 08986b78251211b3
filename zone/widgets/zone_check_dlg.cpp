/*
 * Builds the Check dialog from a list of CityCheck results. A summary label sits on top. Below it
 * a tree gets one line per checkRows row for each city that needs attention, then an advice label
 * and the buttons. The OK button, relabelled "Take these dates", can be pressed only when a listed
 * city's canTake() holds; it accepts the dialog, Close rejects it, and the caller acts on the
 * result.
 */
#include "zone_check_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "accessible_names.h"

namespace quorlane {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The range covers kDstYears years from startYear, last year included: were kDstYears 3, 2024
// would give "2024 to 2026".
QString yearsText(int startYear) { return QStringLiteral("%1 to %2").arg(startYear).arg(startYear + kDstYears - 1); }

// The widest the City column starts, in characters: a longer name is cut
// there (whole in its tooltip), never widening the dialog.
constexpr int kCityColumnChars = 32;

// `text` with each long city name shortened, so a label never needs more
// than a screen's width; the label's tooltip and accessible name keep it whole.
QLabel* sentenceLabel(const QString& text, const std::vector<CityCheck>& checks, const QString& objectName) {
    // Every occurrence of each city's full name in the text is replaced by its shortened form.
    QString shown = text;
    for (const CityCheck& c : checks) {
        const QString name = qs(c.city);
        const QString shortened = shortenedName(name);
        if (shortened != name) shown.replace(name, shortened);
    }
    auto* label = new QLabel(shown);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Tooltip and accessible name are set only when something was shortened.
    if (shown != text) {
        label->setToolTip(text);
        label->setAccessibleName(text);
    }
    return label;
}

}  // namespace

namespace {

QString countSummary(const std::vector<CityCheck>& checks, int startYear) {
    // The attention count covers cities, not rows, and the total is every city checked, including
    // those needing nothing.
    if (checks.empty()) return QStringLiteral("No city applies daylight-saving time or follows a time zone.");
    const auto attention = std::count_if(checks.begin(), checks.end(), [](const CityCheck& c) { return c.needsAttention(); });
    if (attention == 0)
        return QStringLiteral("Every city that applies DST has its dates for %1, and every city taken from a time "
                              "zone agrees with its zone.")
            .arg(yearsText(startYear));
    return QStringLiteral("%1 of %2 cities need attention for %3: DST dates missing, or a time zone that differs.")
        .arg(attention)
        .arg(checks.size())
        .arg(yearsText(startYear));
}

}  // namespace

QString checkSummary(const std::vector<CityCheck>& checks, int startYear) {
    QString summary = countSummary(checks, startYear);
    // What no dates can mend is said whether or not anything else needs attention.
    for (const CityCheck& c : checks) {
        if (!c.wrongText.empty()) summary += QStringLiteral("\n\n") + qs(c.wrongText);
        if (!c.impossibleText.empty()) summary += QStringLiteral("\n\n") + qs(c.impossibleText);
    }
    return summary;
}

ZoneCheckDlg::ZoneCheckDlg(const std::vector<CityCheck>& checks, int startYear, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Check"));
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("differences"));
    m_list->setAccessibleName(QStringLiteral("What Check found"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("City"), QStringLiteral("From"), QStringLiteral("Year"),
                             QStringLiteral("Stored"), QStringLiteral("Take")});
    bool canTake = false;
    QStringList advice;
    for (const CityCheck& c : checks) {
        // Only cities needing attention add rows, and only they can enable the Take button.
        if (!c.needsAttention()) continue;
        canTake = canTake || c.canTake();
        for (const CheckRow& row : checkRows(c)) {
            auto* item = new QTreeWidgetItem(
                QStringList{qs(c.city), qs(row.source), qs(row.what), qs(row.stored), qs(row.proposed)});
            // The City column may be cut, so the full name stays in its tooltip.
            item->setToolTip(0, qs(c.city));
            m_list->addTopLevelItem(item);
        }
        if (const std::string text = unfillableText(c); !text.empty())
            advice << qs(text) + QStringLiteral(": give it a zone or switch on Use rules with Edit, or set each year "
                                                "by double-clicking it in the DST table.");
    }
    // Columns are first sized to their contents, then the City column is capped at
    // kCityColumnChars average characters and longer text is elided in the middle.
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);
    const int widest = m_list->fontMetrics().averageCharWidth() * kCityColumnChars;
    if (m_list->header()->sectionSize(0) > widest) m_list->header()->resizeSection(0, widest);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_advice = sentenceLabel(advice.join(QLatin1Char('\n')), checks, QStringLiteral("advice"));
    // With no advice the label stays hidden, taking no room in the layout.
    m_advice->setVisible(!advice.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* take = buttons->button(QDialogButtonBox::Ok);
    take->setText(QStringLiteral("Take these dates"));
    take->setToolTip(QStringLiteral("The zone's values for a city taken from a zone; the rule's dates for the missing "
                                    "years of a city that uses its rule"));
    // Disabled when no listed city can take anything, so accepting always has something to take.
    take->setEnabled(canTake);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Close"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* summary = sentenceLabel(checkSummary(checks, startYear), checks, QStringLiteral("summary"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(m_list);
    layout->addWidget(m_advice);
    layout->addWidget(buttons);
    resize(640, 360);
}

}  // namespace quorlane
