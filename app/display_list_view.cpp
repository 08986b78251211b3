/*
 * Keeps a QListWidget and the stored Display list in step. Up, Down and Delete arrive through
 * keyPressEvent, which passes them to keyAction: it copies the shown rows and the selected row
 * into a DisplayListState, lets applyDisplayKey change that copy, redraws the rows with showState,
 * then calls rewriteStoredDisplay. fill rebuilds the rows from names already read and writes
 * nothing, while append adds a row and calls appendToStoredDisplay. Each write's result leaves
 * through the written signal. queueDeleteOf posts a Delete key press, so that deletion takes the
 * same key path once the event loop runs.
 */
#include "display_list_view.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "name_case.h"

namespace quorlane {

namespace {

// The selected row, or -1 when nothing is selected, even while a current row is still set;
// keyAction needs -1 in that case.
int selectedRow(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

// Where the entry `shown` at `row` before a refill stands now: the same row
// when it still holds it, else its first place, else -1.
int rowOf(const QListWidget& list, const QString& shown, int row) {
    // An empty `shown` means nothing was selected before the refill (fill passes an empty string
    // then), so nothing is selected after it.
    if (shown.isEmpty()) return -1;
    // `row` is at least 0 whenever `shown` is non-empty, since fill takes the text from that row.
    if (row < list.count() && list.item(row)->text() == shown) return row;
    for (int i = 0; i < list.count(); ++i) {
        // Example: B was selected at row 1, and the new rows are A, C, B. Row 1 now holds C, so
        // the loop finds B at row 2. If a name appears twice, the first one wins.
        if (list.item(i)->text() == shown) return i;
    }
    return -1;
}

// Entries as wide as the list at most: a very long name is cut in its middle
// rather than making the list scroll sideways; its tooltip is the whole name.
class FittedEntries final : public QStyledItemDelegate {
public:
    // The view is kept so sizeHint can read its viewport width.
    explicit FittedEntries(QAbstractItemView* view) : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Example: a name wants 900 px and the viewport is 300 px wide, so the hint is 300 px. The
        // text is then cut in its middle by the ElideMiddle mode set on the list.
        size.setWidth(qMin(size.width(), m_view->viewport()->width()));
        return size;
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Other help events, and events with an invalid index, keep the base behaviour.
        if (event->type() != QEvent::ToolTip || !index.isValid()) return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The tooltip shows the full text and stays only while the pointer is inside the item's
        // rectangle.
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view, view->visualRect(index));
        return true;
    }

private:
    QAbstractItemView* m_view;
};

}  // namespace

DisplayListView::DisplayListView(Profile& profile, QWidget* parent) : QListWidget(parent), m_profile(&profile) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setAccessibleName(QStringLiteral("Display"));
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);  // entries fitted again when the list's width changes
    setItemDelegate(new FittedEntries(this));
}

std::vector<std::string> DisplayListView::entries() const {
    std::vector<std::string> names;
    names.reserve(count());
    for (int i = 0; i < count(); ++i) names.push_back(item(i)->text().toStdString());
    return names;
}

void DisplayListView::fill(const std::vector<std::string>& names, FillSelection selection) {
    // The selection is read before clear() removes the items. A current row counts only if it is
    // also selected.
    const int row = currentRow();
    const QString shown =
        selection == FillSelection::Kept && row >= 0 && item(row)->isSelected() ? item(row)->text() : QString();
    clear();
    for (const std::string& name : names) addItem(QString::fromStdString(name));
    // With First, an empty list selects nothing (-1).
    select(selection == FillSelection::First ? (count() > 0 ? 0 : -1) : rowOf(*this, shown, row));
}

void DisplayListView::append(const QString& name) {
    addItem(name);
    // The row is added before the write, and the result is emitted whether the write worked or
    // failed.
    emit written(appendToStoredDisplay(*m_profile, name.toStdString()));
}

void DisplayListView::queueDeleteOf(const std::string& city) {
    for (int row = 0; row < count(); ++row) {
        // Only the first row whose name matches under sameName is used. When no row matches,
        // nothing happens.
        if (sameName(item(row)->text().toStdString(), city)) {
            // In single selection mode, setting the current row also selects it, and keyAction
            // reads that selection when the posted Delete arrives.
            setCurrentRow(row);
            QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
            return;
        }
    }
}

void DisplayListView::keyPressEvent(QKeyEvent* event) {
    // Keys other than these three go straight to the base class.
    switch (event->key()) {
    case Qt::Key_Up: keyAction(DisplayKey::Up); break;
    case Qt::Key_Down: keyAction(DisplayKey::Down); break;
    case Qt::Key_Delete: keyAction(DisplayKey::Delete); break;
    default: break;
    }
    QListWidget::keyPressEvent(event);
}

void DisplayListView::keyAction(DisplayKey key) {
    // An unset mayChange allows the change. When it returns false, neither the rows nor the file
    // are touched.
    if (mayChange && !mayChange()) return;
    // The state is taken from the shown rows, not from the file.
    DisplayListState state{entries(), selectedRow(*this)};
    const DisplayKeyOutcome outcome = applyDisplayKey(state, key);
    // `changed` and `rewrite` are separate flags. The rows are redrawn only on `changed`, and the
    // file is written only on `rewrite`, at outcome.position.
    if (outcome.changed) showState(state);
    if (outcome.rewrite) emit written(rewriteStoredDisplay(*m_profile, outcome.position, key));
}

void DisplayListView::showState(const DisplayListState& state) {
    // Rows beyond the new count are taken off the end and deleted first. The remaining rows are
    // then compared in place and only added where missing.
    const int n = static_cast<int>(state.entries.size());
    while (count() > n) delete takeItem(count() - 1);
    for (int i = 0; i < n; ++i) {
        const QString text = QString::fromStdString(state.entries[i]);
        if (i < count()) {
            if (item(i)->text() != text) item(i)->setText(text);
        } else {
            addItem(text);
        }
    }
    select(state.selection);
}

// A row of -1 clears both the current row and the selection. Clearing only the current row could
// leave a selection behind.
void DisplayListView::select(int row) {
    if (row >= 0) {
        setCurrentRow(row);
        return;
    }
    setCurrentRow(-1);
    clearSelection();
}

}  // namespace quorlane
