#include "main_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdint>
#include <utility>
#include <vector>

#include "city_box.h"
#include "city_list.h"
#include "clock.h"
#include "device_settings.h"
#include "dialog_units.h"
#include "display_list_view.h"
#include "dst_table.h"
#include "dst_table_view.h"
#include "name_case.h"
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

// Fills the box with `names`, sorted, and selects `wanted` (an exact match
// first, then one in another letter case), else its first city.
void fillCityBox(QComboBox& box, const std::vector<std::string>& names, const QString& wanted) {
    box.blockSignals(true);
    box.clear();
    for (const std::string& name : names) insertCitySorted(box, QString::fromStdString(name));
    int index = box.findText(wanted, Qt::MatchExactly);
    for (int i = 0; index < 0 && i < box.count(); ++i) {
        if (sameName(box.itemText(i).toStdString(), wanted.toStdString())) index = i;
    }
    box.setCurrentIndex(index >= 0 ? index : (box.count() > 0 ? 0 : -1));
    box.blockSignals(false);
}

QPushButton* iconButton(const QString& iconPath, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon(iconPath));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFixedSize(30, 30);
    return button;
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
    m_listDst = new DstTableView(du, cityGroup);

    m_btnAddToDisplay = new QPushButton(QStringLiteral(">>"), this);
    m_btnAddToDisplay->setFixedSize(qMax(du.w(17), 36), qMax(du.h(16), 30));
    m_btnAddToDisplay->setToolTip(QStringLiteral("Show the selected city on the clock"));

    auto* displayGroup = new QGroupBox(QStringLiteral("Display"), this);
    m_listDisplay = new DisplayListView(m_profile, displayGroup);
    m_listDisplay->setMinimumWidth(du.w(60));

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
    connect(m_listDisplay, &DisplayListView::written, this, [this](const WriteResult& result) { checkWrite(result); });
    connect(&m_syncTimer, &SyncTimer::timeout, this, [this] { OnTimer(1); });
}

void CMainDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    fillFromFile(FillSelection::First);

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

void CMainDlg::fillFromFile(FillSelection selection) {
    fillCityBox(*m_comboCity, cityNames(m_profile), selection == FillSelection::Kept ? selectedCity() : QString());
    m_listDisplay->fill(displayNames(m_profile), selection);
    ShowDstTable();
}

QString CMainDlg::selectedCity() const {
    const int index = m_comboCity->currentIndex();
    return index < 0 ? QString() : m_comboCity->itemText(index);
}

void CMainDlg::ShowDstTable() {
    const std::vector<DstRow> rows = dstTableRows(m_profile, selectedCity().toStdString(), m_clock.localYear());
    m_listDst->showRows(rows);
    if (!rows.empty()) m_listDst->setFocus();
}

void CMainDlg::OnAddToDisplay() {
    // With no city selected there is nothing to add; an empty entry would end
    // the stored list at the next start.
    const QString name = selectedCity();
    if (!name.isEmpty()) m_listDisplay->append(name);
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

void CMainDlg::FileChange::release() {
    if (m_released) return;
    m_released = true;
    m_change.reset();
    if (--m_dlg.m_fileChanges > 0) return;
    for (const KeptBox& box : std::exchange(m_dlg.m_keptBoxes, {})) m_dlg.m_prompter.message(&m_dlg, box.caption, box.text, box.icon);
}

}  // namespace quorlane
