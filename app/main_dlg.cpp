#include "main_dlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdint>
#include <utility>

#include "city_box.h"
#include "city_list.h"
#include "clock.h"
#include "device_settings.h"
#include "display_list.h"
#include "dst_table.h"
#include "profile.h"
#include "preview_panel.h"
#include "progress_dlg.h"
#include "prompter.h"
#include "settings_location.h"
#include "settings_path_line.h"
#include "waiter.h"

// The icons live in a static library; make sure its resources are linked in.
static void initQuorlaneResources() { Q_INIT_RESOURCE(quorlane); }

namespace quorlane {

namespace {

const QString kCaption = QStringLiteral("Quorlane");

// Dialog units of the window's font, so the controls keep the proportions of
// the original layout whatever font the desktop uses.
struct DialogUnits {
    double x;
    double y;
    explicit DialogUnits(const QFont& font) {
        const QFontMetricsF fm(font);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        x = fm.horizontalAdvance(alphabet) / alphabet.size() / 4.0;
        y = fm.height() / 8.0;
    }
    int w(int units) const { return qRound(units * x); }
    int h(int units) const { return qRound(units * y); }
};

QPushButton* iconButton(const QString& iconPath, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon(iconPath));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFixedSize(30, 30);
    return button;
}

std::vector<std::string> listEntries(const QListWidget& list) {
    std::vector<std::string> entries;
    entries.reserve(list.count());
    for (int i = 0; i < list.count(); ++i) entries.push_back(list.item(i)->text().toStdString());
    return entries;
}

int selectedRow(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
}

// Brings the list's rows in line with `state`, touching only the rows that differ.
void showListState(QListWidget& list, const DisplayListState& state) {
    const int n = static_cast<int>(state.entries.size());
    while (list.count() > n) delete list.takeItem(list.count() - 1);
    for (int i = 0; i < n; ++i) {
        const QString text = QString::fromStdString(state.entries[i]);
        if (i < list.count()) {
            if (list.item(i)->text() != text) list.item(i)->setText(text);
        } else {
            list.addItem(text);
        }
    }
    if (state.selection >= 0) {
        list.setCurrentRow(state.selection);
    } else {
        list.setCurrentRow(-1);
        list.clearSelection();
    }
}

}  // namespace

CMainDlg::CMainDlg(Profile& profile, const Clock& clock, Prompter& prompter, SerialPort& port, Waiter& waiter,
                   QWidget* parent)
    : QDialog(parent),
      m_comm(port, profile),
      m_profile(profile),
      m_clock(clock),
      m_prompter(prompter),
      m_waiter(waiter) {
    initQuorlaneResources();
    m_hIcon = QIcon(QStringLiteral(":/icons/quorlane.svg"));
    setWindowTitle(QStringLiteral("Quorlane V1.5"));
    // A close box and, since the wall of clocks grows with the window, a
    // maximise box; no minimise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    createControls();
    OnInitDialog();
    connectCommands();
    // Room for a row of clocks from the start (Qt would otherwise keep a new
    // window to two thirds of the screen).
    QSize initial = sizeHint().expandedTo(minimumSizeHint());
    if (const QScreen* shown = screen()) initial = initial.boundedTo(shown->availableSize() * 9 / 10);
    resize(initial.expandedTo(minimumSizeHint()));
    setUpReload();
    setUpEncoding();
}

CMainDlg::~CMainDlg() { m_syncTimer.stop(); }

void CMainDlg::createControls() {
    const DialogUnits du(font());

    auto* cityGroup = new QGroupBox(QStringLiteral("City"), this);
    m_comboCity = new QComboBox(cityGroup);
    m_comboCity->setEditable(true);
    // Enter in the text field must not add what was typed as a city.
    m_comboCity->setInsertPolicy(QComboBox::NoInsert);
    m_comboCity->setMinimumWidth(du.w(60));
    m_comboCity->setMaxVisibleItems(12);
    m_comboCity->setAccessibleName(QStringLiteral("City"));
    m_btnAdd = iconButton(QStringLiteral(":/icons/add.svg"), QStringLiteral("Add"), cityGroup);
    m_btnEdit = iconButton(QStringLiteral(":/icons/edit.svg"), QStringLiteral("Edit"), cityGroup);
    m_btnDelete = iconButton(QStringLiteral(":/icons/delete.svg"), QStringLiteral("Delete"), cityGroup);
    m_listDst = new QTreeWidget(cityGroup);
    setUpDstTable();

    m_btnAddToDisplay = new QPushButton(QStringLiteral(">>"), this);
    m_btnAddToDisplay->setFixedSize(qMax(du.w(17), 36), qMax(du.h(16), 30));
    m_btnAddToDisplay->setToolTip(QStringLiteral("Show the selected city on the clock"));

    auto* displayGroup = new QGroupBox(QStringLiteral("Display"), this);
    m_listDisplay = new QListWidget(displayGroup);
    m_listDisplay->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listDisplay->setSortingEnabled(false);
    m_listDisplay->setMinimumWidth(du.w(60));
    m_listDisplay->setAccessibleName(QStringLiteral("Display"));
    m_listDisplay->installEventFilter(this);

    m_btnSend = new QPushButton(QStringLiteral("Send"), this);
    m_btnSync = new QPushButton(QStringLiteral("Sync"), this);
    m_btnOption = new QPushButton(QStringLiteral("Option"), this);
    m_btnCheck = new QPushButton(QStringLiteral("Check"), this);
    m_btnCheck->setToolTip(QStringLiteral("Find DST dates that run out within the ten years Send transmits, and cities "
                                          "that differ from their time zone"));
    m_preview = new PreviewPanel(m_profile, m_clock, this);
    m_lineSettings = new SettingsPathLine(this);
    m_lineSettings->setPath(QString::fromStdString(m_profile.path().string()));
    for (QPushButton* b : {m_btnSend, m_btnSync, m_btnOption, m_btnCheck}) b->setMinimumSize(du.w(46), qMax(du.h(22) - 12, 30));

    // Enter presses no button: no default button, and no button becomes one
    // when it has the focus.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* cityTop = new QHBoxLayout;
    cityTop->addWidget(m_comboCity, 1);
    cityTop->addSpacing(du.w(10));
    cityTop->setSpacing(0);
    cityTop->addWidget(m_btnAdd);
    cityTop->addWidget(m_btnEdit);
    cityTop->addWidget(m_btnDelete);
    cityTop->addStretch(0);
    auto* cityLayout = new QVBoxLayout(cityGroup);
    cityLayout->addLayout(cityTop);
    cityLayout->addWidget(m_listDst, 1);

    // The Display list stands level with the DST table, as tall as it.
    auto* displayLayout = new QVBoxLayout(displayGroup);
    displayLayout->addSpacing(cityTop->sizeHint().height() + qMax(0, cityLayout->spacing()));
    displayLayout->addWidget(m_listDisplay);
    displayLayout->addStretch(1);
    m_listDisplay->setFixedHeight(m_listDst->height());

    auto* lists = new QHBoxLayout;
    lists->addWidget(cityGroup, 175);
    lists->addWidget(m_btnAddToDisplay, 0, Qt::AlignVCenter);
    lists->addWidget(displayGroup, 86);

    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(m_btnSend);
    commands->addSpacing(du.w(20));
    commands->addWidget(m_btnSync);
    commands->addSpacing(du.w(20));
    commands->addWidget(m_btnOption);
    commands->addSpacing(du.w(20));
    commands->addWidget(m_btnCheck);
    commands->addStretch(1);

    // The lists keep their height (the DST table and the Display list have a
    // fixed one); the wall of clocks takes what the window grows by.
    auto* top = new QVBoxLayout(this);
    top->addLayout(lists, 0);
    top->addWidget(m_preview, 1);
    top->addSpacing(du.h(6));
    top->addLayout(commands);
    top->addSpacing(du.h(4));
    top->addWidget(m_lineSettings);
    top->setSizeConstraint(QLayout::SetMinimumSize);

    // The order of the original template.
    QWidget* order[] = {m_comboCity,   m_btnAdd,  m_btnEdit, m_btnDelete, m_listDst,
                        m_btnAddToDisplay, m_listDisplay, m_btnSend, m_btnSync, m_btnOption};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void CMainDlg::setUpDstTable() {
    const DialogUnits du(font());
    m_listDst->setColumnCount(3);
    m_listDst->setHeaderLabels({QStringLiteral(" Year "), QStringLiteral("DST Start"), QStringLiteral("DST End")});
    m_listDst->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_listDst->setColumnWidth(0, 66);
    m_listDst->setColumnWidth(1, 132);
    m_listDst->setColumnWidth(2, 132);
    m_listDst->header()->setSectionsClickable(false);
    m_listDst->header()->setStretchLastSection(true);
    m_listDst->setRootIsDecorated(false);
    m_listDst->setItemsExpandable(false);
    m_listDst->setUniformRowHeights(true);
    m_listDst->setAllColumnsShowFocus(true);
    m_listDst->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listDst->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listDst->setAccessibleName(QStringLiteral("DST table"));
    // The picked year stays visible while another control has the focus.
    QPalette palette = m_listDst->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_listDst->setPalette(palette);

    // Wide enough for the three columns and tall enough for ten years.
    auto* probe = new QTreeWidgetItem(m_listDst, {QStringLiteral(" 2000 "), QStringLiteral("Jan 01, 00:00")});
    const int probed = m_listDst->sizeHintForRow(0);
    const int rowHeight = probed > 0 ? probed : m_listDst->fontMetrics().height() + 2;
    delete probe;
    const int frame = 2 * m_listDst->frameWidth();
    m_listDst->setMinimumWidth(qMax(du.w(149), 66 + 132 + 132 + frame + 4));
    m_listDst->setFixedHeight(m_listDst->header()->sizeHint().height() + 10 * rowHeight + frame + 2);
}

void CMainDlg::connectCommands() {
    connect(m_comboCity, &QComboBox::currentIndexChanged, this, [this] { ShowDstTable(); });
    connect(m_btnSend, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { OnAddCity(); });
    connect(m_btnEdit, &QPushButton::clicked, this, [this] { OnEditCity(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { OnDeleteCity(); });
    connect(m_btnAddToDisplay, &QPushButton::clicked, this, [this] { OnAddToDisplay(); });
    connect(m_listDst, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDstListDblClk(item); });
    connect(m_btnSync, &QPushButton::clicked, this, [this] { OnSync(); });
    connect(m_btnOption, &QPushButton::clicked, this, [this] { OnOption(); });
    connect(m_btnCheck, &QPushButton::clicked, this, [this] { OnCheck(); });
    connect(&m_syncTimer, &SyncTimer::timeout, this, [this] { OnTimer(1); });
}

void CMainDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);

    for (const std::string& name : cityNames(m_profile)) insertCitySorted(*m_comboCity, QString::fromStdString(name));
    m_comboCity->setCurrentIndex(m_comboCity->count() > 0 ? 0 : -1);

    for (const std::string& name : displayNames(m_profile)) m_listDisplay->addItem(QString::fromStdString(name));
    if (m_listDisplay->count() > 0) m_listDisplay->setCurrentRow(0);

    ShowDstTable();

    m_wndProgress = new CProgressDlg(this);
    m_wndProgress->hide();
    connect(m_wndProgress, &CProgressDlg::cancelRequested, this, [this] { m_waiter.requestCancel(); });

    if (const AutoSyncSettings autoSync = AutoSyncSettings::read(m_profile); autoSync.on) {
        // A hand-edited period above what the options dialog accepts is taken
        // as the largest it accepts, not wrapped around in 32 bits.
        m_syncTimer.start(SyncTimer::intervalForPeriod(autoSync.periodMinutes));
    }

    m_comboCity->setFocus();
}

QString CMainDlg::selectedCity() const {
    const int index = m_comboCity->currentIndex();
    return index < 0 ? QString() : m_comboCity->itemText(index);
}

void CMainDlg::ShowDstTable() {
    m_listDst->clear();
    const std::vector<DstRow> rows = dstTableRows(m_profile, selectedCity().toStdString(), m_clock.localYear());
    if (rows.empty()) {
        m_listDst->setEnabled(false);
        return;
    }
    m_listDst->setEnabled(true);
    for (const DstRow& row : rows) {
        auto* item = new QTreeWidgetItem(m_listDst, {QString::fromStdString(row.year), QString::fromStdString(row.start),
                                                     QString::fromStdString(row.end)});
        item->setTextAlignment(0, Qt::AlignCenter);
    }
    m_listDst->sortItems(0, Qt::AscendingOrder);
    m_listDst->setFocus();
}

void CMainDlg::OnAddToDisplay() {
    // With no city selected there is nothing to add; an empty entry would end
    // the stored list at the next start.
    const QString name = selectedCity();
    if (name.isEmpty()) return;
    m_listDisplay->addItem(name);
    checkWrite(appendToStoredDisplay(m_profile, name.toStdString()));
}

void CMainDlg::displayKeyAction(int key) {
    const DisplayKey action = key == Qt::Key_Up ? DisplayKey::Up : key == Qt::Key_Down ? DisplayKey::Down : DisplayKey::Delete;
    DisplayListState state{listEntries(*m_listDisplay), selectedRow(*m_listDisplay)};
    const DisplayKeyOutcome outcome = applyDisplayKey(state, action);
    if (outcome.changed) showListState(*m_listDisplay, state);
    if (outcome.rewrite) checkWrite(rewriteStoredDisplay(m_profile, outcome.position, action));
}

void CMainDlg::queueDisplayDelete() {
    QCoreApplication::postEvent(m_listDisplay, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_listDisplay && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The action runs first; the key then goes on to the list, which
        // moves the selection onto the moved entry.
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Delete) displayKeyAction(key);
    }
    return QDialog::eventFilter(watched, event);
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
                           .arg(QString::fromStdString(problem), QString::fromLatin1(kOtherSettingsFileHint)),
                       Prompter::Icon::Warning);
}

bool CMainDlg::checkWrite(const WriteResult& result) {
    watchSettingsFile();  // the first write may have made the file, or its folder
    if (result.ok()) return true;
    tell(kCaption, QStringLiteral("The settings could not be saved.\n\n%1").arg(QString::fromStdString(result.error)),
         Prompter::Icon::Warning);
    return false;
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
    m_change.emplace(m_dlg.m_profile);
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
    for (const KeptBox& box : std::exchange(m_dlg.m_keptBoxes, {})) m_dlg.m_prompter.message(&m_dlg, box.caption, box.text, box.icon);
}

}  // namespace quorlane
