/*
 * Shows the DST rows of one city as a three-column, single-selection table. The constructor fixes
 * the column widths and works out minimum and maximum heights from a row measured on a temporary
 * item. showRows rebuilds the rows sorted by year and keeps the keyboard on the year it was on. A
 * double-click, or Enter or F2 without modifiers, emits yearChosen with the row.
 */
#include "dst_table_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QString>

#include "city_record.h"
#include "dialog_units.h"

namespace quorlane {

namespace {

// Column widths are in pixels. kFewestRows is the fewest rows the table may shrink to before it
// scrolls.
constexpr int kYearWidth = 66;
constexpr int kDateWidth = 132;
constexpr int kFewestRows = 4;

}  // namespace

DstTableView::DstTableView(const DialogUnits& du, QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(3);
    setHeaderLabels({QStringLiteral(" Year "), QStringLiteral("DST Start"), QStringLiteral("DST End")});
    // The header's year is centred like the year cells that showRows centres.
    headerItem()->setTextAlignment(0, Qt::AlignCenter);
    setColumnWidth(0, kYearWidth);
    setColumnWidth(1, kDateWidth);
    setColumnWidth(2, kDateWidth);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(QStringLiteral("DST table"));
    // The picked year stays visible while another control has the focus.
    QPalette shown = palette();
    // The inactive highlight colours are copied from the active ones.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        shown.setColor(QPalette::Inactive, role, shown.color(QPalette::Active, role));
    setPalette(shown);

    // A row's height is measured on a sample row, as the style draws it.
    auto* probe = new QTreeWidgetItem(this, {QStringLiteral(" 2000 "), QStringLiteral("Jan 01, 00:00")});
    // sizeHintForRow(0) measures the probe. When it returns 0 or less, the font's height plus 2 px
    // is used instead.
    const int probed = sizeHintForRow(0);
    const int rowHeight = probed > 0 ? probed : fontMetrics().height() + 2;
    // The probe is deleted so the table starts empty.
    delete probe;
    const int frame = 2 * frameWidth();
    // Example: with a 1 px frame, the columns need 66 + 132 + 132 + 2 + 4 = 336 px. The larger of
    // that and 149 dialog units wins.
    setMinimumWidth(qMax(du.w(149), kYearWidth + 2 * kDateWidth + frame + 4));
    const int chrome = header()->sizeHint().height() + frame + 2;
    setMinimumHeight(chrome + kFewestRows * rowHeight);
    // Example: header 24 px and frame 2 px give a chrome of 28 px. With 20 px rows, the height
    // then ranges from 108 px up to 28 + kDstYears × 20.
    setMaximumHeight(chrome + kDstYears * rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { emit yearChosen(row); });
}

// The table asks for its maximum height, so a layout with room shows every year without scrolling.
QSize DstTableView::sizeHint() const { return {QTreeWidget::sizeHint().width(), maximumHeight()}; }

void DstTableView::keyPressEvent(QKeyEvent* event) {
    const bool edits = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F2;
    // The keypad flag is masked off, so the keypad's Enter counts. Shift+Enter and other modified
    // keys go to the base class. Without a current row, the key is still consumed.
    if (edits && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (QTreeWidgetItem* row = currentItem()) emit yearChosen(row);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DstTableView::showRows(const std::vector<DstRow>& rows) {
    // The keyboard stays on the year it was on (the one just edited, say).
    const QString year = currentItem() ? currentItem()->text(0) : QString();
    clear();
    setEnabled(!rows.empty());
    // An empty table stays disabled, and no year is restored.
    if (rows.empty()) return;
    for (const DstRow& row : rows) {
        auto* item = new QTreeWidgetItem(this, {QString::fromStdString(row.year), QString::fromStdString(row.start),
                                                QString::fromStdString(row.end)});
        item->setTextAlignment(0, Qt::AlignCenter);
    }
    sortItems(0, Qt::AscendingOrder);
    // NoUpdate moves only the keyboard cursor; clear() left nothing selected. When the year is
    // gone, no current row is set.
    if (const QList<QTreeWidgetItem*> same = findItems(year, Qt::MatchExactly, 0); !year.isEmpty() && !same.isEmpty())
        setCurrentItem(same.front(), 0, QItemSelectionModel::NoUpdate);
}

}  // namespace quorlane
