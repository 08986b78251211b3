/*
 * A dialog for choosing one zone ID from a fixed list. Each change of the search text rebuilds the
 * list from filterZoneIds over the IDs given at construction. The current row survives a rebuild
 * while it is still listed. OK is enabled only while some row is current. Up, Down, PageUp and
 * PageDown typed in the search field are forwarded to the list.
 */
#include "dialog_buttons.h"
#include "zone_picker_dlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "zone_names.h"

namespace quorlane {

// Forwards to availableZoneIds; the constructor's default argument calls it, so every dialog built
// without `ids` lists the same set.
std::vector<std::string> ZonePickerDlg::availableIds() { return availableZoneIds(); }

ZonePickerDlg::ZonePickerDlg(QWidget* parent, std::vector<std::string> ids) : QDialog(parent), m_ids(std::move(ids)) {
    setWindowTitle(QStringLiteral("Time Zone"));
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("zoneFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Type a city or a zone, e.g. paris"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setAccessibleName(QStringLiteral("Find a time zone"));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("zoneList"));
    m_list->setAccessibleName(QStringLiteral("Time zones"));

    QDialogButtonBox* buttons = okCancelButtons(this);
    // Kept so updateOk can enable and disable OK as the current row comes and goes.
    m_ok = buttons->button(QDialogButtonBox::Ok);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Find:"));
    label->setBuddy(m_filter);
    layout->addWidget(label);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    layout->addWidget(buttons);

    connect(m_filter, &QLineEdit::textChanged, this, &ZonePickerDlg::refill);
    connect(m_list, &QListWidget::currentRowChanged, this, &ZonePickerDlg::updateOk);
    // Activating a row, by double-click or Enter on the list, accepts at once without pressing OK.
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    // Up and Down in the search field walk the list, so typing, Down and
    // Enter pick a zone without leaving the field.
    m_filter->installEventFilter(this);
    // Must come after m_ok is set, since refill ends in updateOk. With the empty filter this lists
    // every ID and gives OK its first state.
    refill();
    resize(360, 420);
}

void ZonePickerDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // What is typed first is the search.
    if (!event->spontaneous()) m_filter->setFocus(Qt::OtherFocusReason);
}

bool ZonePickerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Keys with a modifier, or any key while the list is empty, go on to the line edit.
            // Returning true after the synchronous send keeps the field from also handling the
            // key.
            if (key->modifiers() == Qt::NoModifier && m_list->count() > 0) {
                QCoreApplication::sendEvent(m_list, event);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A filter that leaves one zone selects it, so typing and Enter is enough.
void ZonePickerDlg::refill() {
    // Read before clear() because clearing drops the current item. With "Europe/Paris" current,
    // typing "par" keeps it current if the filter still lists it.
    const QString current = selectedZone();
    m_list->clear();
    for (const std::string& id : filterZoneIds(m_ids, m_filter->text().toStdString()))
        m_list->addItem(QString::fromStdString(id));
    const auto kept = m_list->findItems(current, Qt::MatchExactly);
    if (!kept.isEmpty())
        m_list->setCurrentItem(kept.front());
    else if (m_list->count() == 1)
        m_list->setCurrentRow(0);
    // Called directly so the button matches the final state, whatever signals clear() and the
    // reselection did or did not emit.
    updateOk();
}

void ZonePickerDlg::updateOk() { m_ok->setEnabled(m_list->currentItem() != nullptr); }

void ZonePickerDlg::selectZone(const QString& zoneId) {
    const auto found = m_list->findItems(zoneId, Qt::MatchExactly);
    // An ID hidden by the filter or not among the IDs leaves the selection unchanged.
    if (found.isEmpty()) return;
    m_list->setCurrentItem(found.front());
    m_list->scrollToItem(found.front());
}

QString ZonePickerDlg::selectedZone() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text() : QString();
}

}  // namespace quorlane
