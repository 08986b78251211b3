#include "main_dlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <utility>
#include <vector>

#include "accessible_names.h"
#include "city_box.h"
#include "city_list.h"
#include "clock.h"
#include "device_settings.h"
#include "display_list_view.h"
#include "dst_table.h"
#include "dst_table_view.h"
#include "load_state_line.h"
#include "messages.h"
#include "preview_panel.h"
#include "name_case.h"
#include "progress_dlg.h"
#include "settings_location.h"
#include "waiter.h"

// The icons live in a static library; make sure its resources are linked in.
static void initQuorlaneResources() { Q_INIT_RESOURCE(quorlane); }

namespace quorlane {

namespace {

const QString kCaption = QStringLiteral("Quorlane");

// Fills the box with `names`, sorted, and selects `wanted` (an exact match
// first, then one in another letter case), else its first city.
void fillCityBox(QComboBox& box, const std::vector<std::string>& names, const QString& wanted) {
    box.blockSignals(true);
    box.clear();
    fillCitiesSorted(box, names);
    int index = box.findText(wanted, Qt::MatchExactly);
    for (int i = 0; index < 0 && i < box.count(); ++i) {
        if (sameName(box.itemText(i).toStdString(), wanted.toStdString())) index = i;
    }
    box.setCurrentIndex(index >= 0 ? index : (box.count() > 0 ? 0 : -1));
    box.blockSignals(false);
}

}  // namespace

CMainDlg::CMainDlg(Profile& profile, const Clock& clock, Prompter& prompter, SerialPort& port, Waiter& waiter,
                   QWidget* parent)
    : QDialog(parent),
      m_comm(port, profile),
      m_profile(&profile),
      m_startProfile(profile),
      m_clock(clock),
      m_prompter(prompter),
      m_waiter(waiter) {
    initQuorlaneResources();
    useOwnAccessibleNames();
    // A write that fails points to Open..., which the window has, rather than to the command line.
    profile.setFailureHint(kWindowSettingsFileHint);
    m_hIcon = QIcon(QStringLiteral(":/icons/quorlane.svg"));
    setWindowTitle(QStringLiteral("Quorlane V1.5"));
    // A close box and, since the wall of clocks grows with the window, a
    // maximise box; no minimise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const MainDlgLayout layout = layOutMainDlg(*this, *m_profile, m_clock);
    m_comboCity = layout.cityBox;
    m_listDst = layout.dstTable;
    m_listDisplay = layout.displayList;
    m_controls = layout.controls;
    m_controls.loadState->setHistory(m_history);
    OnInitDialog();
    connectCommands();
    // Room for a row of clocks from the start (Qt would otherwise keep a new
    // window to two thirds of the screen).
    QSize initial = sizeHint().expandedTo(minimumSizeHint());
    if (const QScreen* shown = screen()) initial = initial.boundedTo(shown->availableSize() * 9 / 10);
    resize(initial.expandedTo(minimumSizeHint()));
    setUpReload();
    setUpEncoding();
    setUpOpen();
    setLastTabOrder(m_controls);
}

CMainDlg::~CMainDlg() { m_syncTimer.stop(); }

void CMainDlg::connectCommands() {
    connect(m_comboCity, &QComboBox::currentIndexChanged, this, [this] { ShowDstTable(); });
    // Typing leaves the focus in the box; the table follows what it names.
    connect(m_comboCity, &QComboBox::editTextChanged, this, [this] { showDstRows(); });
    const MainDlgControls& c = m_controls;
    connect(c.send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(c.addCity, &QPushButton::clicked, this, [this] { OnAddCity(); });
    connect(c.editCity, &QPushButton::clicked, this, [this] { OnEditCity(); });
    connect(c.deleteCity, &QPushButton::clicked, this, [this] { OnDeleteCity(); });
    connect(c.addToDisplay, &QPushButton::clicked, this, [this] { OnAddToDisplay(); });
    connect(m_listDst, &DstTableView::yearChosen, this, [this](QTreeWidgetItem* item) { OnDstListDblClk(item); });
    connect(c.sync, &QPushButton::clicked, this, [this] { OnSync(); });
    connect(c.option, &QPushButton::clicked, this, [this] { OnOption(); });
    connect(c.check, &QPushButton::clicked, this, [this] { OnCheck(); });
    connect(c.loadState, &LoadStateLine::historyRequested, this, [this] { OnHistory(); });
    connect(c.loadState, &LoadStateLine::notHeldSlotsChanged, c.preview, &PreviewPanel::markNotHeld);
    c.preview->markNotHeld(c.loadState->notHeldSlots());
    connect(m_listDisplay, &DisplayListView::written, this, [this](const WriteResult& result) { checkWrite(result); });
    m_listDisplay->mayChange = [this] { return !refuseWhileGone(QStringLiteral("the Display list is not changed")); };
    connect(&m_syncTimer, &SyncTimer::timeout, this, [this] { OnTimer(1); });
}

void CMainDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    fillFromFile(FillSelection::First);

    m_wndProgress = new CProgressDlg(this);
    m_wndProgress->hide();
    connect(m_wndProgress, &CProgressDlg::cancelRequested, this, [this] { m_waiter.requestCancel(); });

    startSyncTimer();
    m_comboCity->setFocus();
}

void CMainDlg::startSyncTimer() {
    if (const AutoSyncSettings autoSync = AutoSyncSettings::read(*m_profile); autoSync.on) {
        // A hand-edited period above what the options dialog accepts is taken
        // as the largest it accepts, not wrapped around in 32 bits.
        m_syncTimer.start(SyncTimer::intervalForPeriod(autoSync.periodMinutes));
    }
}

void CMainDlg::fillFromFile(FillSelection selection) {
    fillCityBox(*m_comboCity, cityNames(*m_profile), selection == FillSelection::Kept ? selectedCity() : QString());
    m_listDisplay->fill(displayNames(*m_profile), selection);
    ShowDstTable();
}

int CMainDlg::shownCityIndex() const {
    const QString text = m_comboCity->currentText();
    const int current = m_comboCity->currentIndex();
    if (current >= 0 && m_comboCity->itemText(current) == text) return current;
    const int exact = m_comboCity->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (exact >= 0 || text.isEmpty()) return exact;
    for (int i = 0; i < m_comboCity->count(); ++i)
        if (sameName(m_comboCity->itemText(i).toStdString(), text.toStdString())) return i;
    return -1;
}

QString CMainDlg::selectedCity() const {
    const int index = shownCityIndex();
    return index < 0 ? QString() : m_comboCity->itemText(index);
}

void CMainDlg::showDstRows() {
    m_listDst->showRows(dstTableRows(*m_profile, selectedCity().toStdString(), m_clock.localYear()));
}

void CMainDlg::ShowDstTable() {
    showDstRows();
    if (m_listDst->isEnabled()) m_listDst->setFocus();
}

void CMainDlg::OnAddToDisplay() {
    // With no city selected there is nothing to add; an empty entry would end
    // the stored list at the next start.
    const QString name = selectedCity();
    if (name.isEmpty() || refuseWhileGone(QStringLiteral("the Display list is not changed"))) return;
    // Said now, not at the next Send: the clock has no slot for it.
    if (m_listDisplay->count() >= kMaxSlots) {
        m_prompter.message(this, kCaption,
                           QStringLiteral("The clock has room for %1 cities, and the Display list holds %2. Remove "
                                          "one before adding %3.")
                               .arg(kMaxSlots)
                               .arg(m_listDisplay->count())
                               .arg(name),
                           Prompter::Icon::Warning);
        return;
    }
    m_listDisplay->append(name);
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the control that has the focus; it never closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMainDlg::reportSettingsProblem(const std::string& problem) {
    if (problem.empty()) return;
    m_prompter.message(this, kCaption,
                       QStringLiteral("The settings file cannot be used.\n\n%1\n\nThe window shows the defaults, and no "
                                      "change can be saved to this file.\n%2")
                           .arg(QString::fromStdString(problem), QString::fromLatin1(kWindowSettingsFileHint)),
                       Prompter::Icon::Warning);
}

bool CMainDlg::checkWrite(const WriteResult& result) {
    watchSettingsFile();  // the first write may have made the file, or its folder
    if (result.ok()) return true;
    tell(kCaption, QStringLiteral("The settings could not be saved.\n\n%1").arg(QString::fromStdString(result.error)),
         Prompter::Icon::Warning);
    // The lists show the file, never a change it does not hold (Send would load it).
    if (m_fileChanges > 0) m_refillOwed = true;
    else showFileAfterFailedSave();
    return false;
}

void CMainDlg::showFileAfterFailedSave() {
    m_refillOwed = false;
    if (m_fileGone) return;  // what it showed stays until the file is back
    m_profile->reread();
    reloadFromFile();
    m_seenOutsideChanges = m_profile->outsideChanges();
    m_controls.loadState->refresh();
}

void CMainDlg::tell(const QString& caption, const QString& text, Prompter::Icon icon) {
    if (m_fileChanges > 0) {
        m_keptBoxes.push_back({caption, text, icon});
        return;
    }
    m_prompter.message(this, caption, text, icon);
}

CMainDlg::FileChange::FileChange(CMainDlg& dlg) : m_dlg(dlg) {
    ++m_dlg.m_fileChanges;
    if (m_dlg.refuseWhileGone(QStringLiteral("nothing is changed"))) return;
    m_change.emplace(*m_dlg.m_profile);
    m_taken = m_dlg.checkWrite(m_change->result());
}

bool CMainDlg::FileChange::commit() {
    if (!m_taken || m_change->failed()) return false;
    return m_dlg.checkWrite(m_change->commit());
}

void CMainDlg::FileChange::release() {
    if (m_released) return;
    m_released = true;
    if (m_taken) commit();
    m_change.reset();
    if (--m_dlg.m_fileChanges > 0) return;
    if (m_dlg.m_refillOwed) m_dlg.showFileAfterFailedSave();
    for (const KeptBox& box : std::exchange(m_dlg.m_keptBoxes, {})) m_dlg.m_prompter.message(&m_dlg, box.caption, box.text, box.icon);
}

}  // namespace quorlane
