/*
 * Builds and runs the city editor: a name, a signed time adjustment, a DST flag and advance, and
 * two weekday rule rows. Each value has a public field. The dialog copies the fields into its
 * controls when it is shown and copies them back when it closes. The caller fills the fields,
 * directly or through presetCityDlg, and reads them afterwards through attrOf and ruleOf. Picking
 * a time zone (OnZone, applyZone) presets the fields from the zone's analysis and reloads the
 * controls; a later hand edit to a linked control ends the zone link through unlinkZone, and
 * m_loading keeps the reload itself from counting as such an edit.
 */
#include "dialog_buttons.h"
#include "city_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QScopedValueRollback>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStringList>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "accessible_names.h"
#include "calendar_names.h"
#include "city_record.h"
#include "picker_values.h"
#include "zone_analysis.h"
#include "zone_names.h"
#include "zone_picker_dlg.h"

namespace quorlane {

namespace {

// Day codes store item indexes, not texts: "1" is week 0 and "Last" is week 4, the highest week
// digit selectDayCode can select in this box.
const QStringList kWeeks{"1", "2", "3", "4", "Last"};
// Copies each name as Latin-1 with its explicit length, so a string_view does not need to end in a
// null.
template <std::size_t N>
QStringList listOf(const std::array<std::string_view, N>& names) {
    QStringList list;
    for (std::string_view name : names) list << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return list;
}
// The order of these names fixes the weekday and month indexes that day codes store.
const QStringList kWeekdays = listOf(kWeekdayNames);
const QStringList kMonths = listOf(kMonthNames);
// Only the first character of the chosen sign reaches Attr (see attrOf).
const QStringList kSigns{"+", "-"};

// The boxes offer only their items: typed text could give an empty sign or
// a day code without a valid value. `spoken` is what a screen reader calls it.
QComboBox* makeBox(const QStringList& items, const QString& name, const QString& spoken) {
    auto* box = new QComboBox;
    box->setEditable(false);
    box->addItems(items);
    box->setObjectName(name);
    box->setAccessibleName(spoken);
    return box;
}

// Shows no seconds, and pickerTime drops them on saving, so what the picker shows is what is
// stored.
QTimeEdit* makeTimePicker(const QString& name, const QString& spoken) {
    auto* edit = new QTimeEdit;
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setAlignment(Qt::AlignRight);
    edit->setObjectName(name);
    edit->setAccessibleName(spoken);
    return edit;
}

// A label that names `control` (Alt+letter goes to it).
QLabel* labelFor(const QString& text, QWidget* control) {
    auto* label = new QLabel(text);
    label->setBuddy(control);
    return label;
}

// Only hour and minute reach the city record.
QTime pickerTime(const QTimeEdit* edit) { return QTime(edit->time().hour(), edit->time().minute()); }

// A null or invalid field opens as 00:00; any other time passes through clampedTime, which also
// drops its seconds.
void setPickerTime(QTimeEdit* edit, const QTime& t) {
    edit->setTime(t.isValid() ? clampedTime(t.hour(), t.minute()) : QTime(0, 0));
}

// Selects the boxes from a day code; digits outside the lists (hand-edited
// files) select the nearest item.
void selectDayCode(int code, QComboBox* week, QComboBox* weekday, QComboBox* month) {
    // For code 4312: week 4312/1000 = 4 ("Last"), weekday 4312/100%10 = 3, month 4312%100 = 12;
    // each is then clamped into its own box.
    week->setCurrentIndex(clampedIndex(code / 1000, week->count()));
    weekday->setCurrentIndex(clampedIndex(code / 100 % 10, weekday->count()));
    month->setCurrentIndex(clampedIndex(code % 100, month->count()));
}

// The boxes are not editable, so each index names a real item; the three indexes are packed and
// the result is cut to 16 bits for the field.
std::uint16_t packDayCode(const QComboBox* week, const QComboBox* weekday, const QComboBox* month) {
    const DayCode day{week->currentIndex(), weekday->currentIndex(), month->currentIndex()};
    return static_cast<std::uint16_t>(day.pack());
}

}  // namespace

// The controls are built once here; they get their values from the fields only when the dialog is
// shown (showEvent, then OnInitDialog).
CCityDlg::CCityDlg(QWidget* parent) : QDialog(parent) {
    useOwnAccessibleNames();
    setWindowTitle(QStringLiteral("Input Dialog"));
    buildControls();
}

void CCityDlg::buildControls() {
    m_editName = new QLineEdit;
    m_editName->setObjectName(QStringLiteral("cityName"));
    m_editName->setAccessibleName(QStringLiteral("City Name"));
    m_comboSign = makeBox(kSigns, QStringLiteral("sign"), QStringLiteral("Sign of the time adjustment"));
    m_timeAdjust = makeTimePicker(QStringLiteral("timeAdjust"), QStringLiteral("Time adjustment"));
    m_timeDstAdvance = makeTimePicker(QStringLiteral("dstAdvance"), QStringLiteral("DST Advance"));
    m_checkUseRules = new QCheckBox(QStringLiteral("Use rules"));
    m_checkUseRules->setObjectName(QStringLiteral("useRules"));
    m_comboStartWeek = makeBox(kWeeks, QStringLiteral("startWeek"), QStringLiteral("Start week"));
    m_comboStartWeekday = makeBox(kWeekdays, QStringLiteral("startWeekday"), QStringLiteral("Start weekday"));
    m_comboStartMonth = makeBox(kMonths, QStringLiteral("startMonth"), QStringLiteral("Start month"));
    m_timeRuleStart = makeTimePicker(QStringLiteral("ruleStartTime"), QStringLiteral("Start time"));
    m_comboEndWeek = makeBox(kWeeks, QStringLiteral("endWeek"), QStringLiteral("End week"));
    m_comboEndWeekday = makeBox(kWeekdays, QStringLiteral("endWeekday"), QStringLiteral("End weekday"));
    m_comboEndMonth = makeBox(kMonths, QStringLiteral("endMonth"), QStringLiteral("End month"));
    m_timeRuleEnd = makeTimePicker(QStringLiteral("ruleEndTime"), QStringLiteral("End time"));

    auto* top = new QGridLayout;
    top->addWidget(labelFor(QStringLiteral("City Name"), m_editName), 0, 0);
    top->addWidget(m_editName, 0, 1, 1, 2);
    // Not auto-default: taking focus does not make it the dialog's default button, so Enter keeps
    // going to the default one.
    m_buttonZone = new QPushButton(QStringLiteral("Zone..."));
    m_buttonZone->setObjectName(QStringLiteral("zone"));
    m_buttonZone->setAutoDefault(false);
    m_buttonZone->setToolTip(QStringLiteral("Take the offset and the DST rule from a time zone"));
    top->addWidget(m_buttonZone, 0, 3);
    // The note goes into the outer layout below the DST group, not into this grid.
    m_labelZone = new QLabel;
    m_labelZone->setObjectName(QStringLiteral("zoneNote"));
    m_labelZone->setWordWrap(true);
    top->addWidget(labelFor(QStringLiteral("Time adjustment"), m_comboSign), 1, 0);
    top->addWidget(m_comboSign, 1, 1);
    top->addWidget(m_timeAdjust, 1, 2);

    // A group with a blank title whose top edge carries the "DST Applied"
    // check box. Not a checkable group: ticking must not disable the rest.
    auto* group = new QGroupBox;
    group->setAccessibleName(QStringLiteral("Daylight-saving time"));
    // Placed by hand rather than by the grid: adjustSize gives it a size, and autoFillBackground
    // paints over the group's frame line under it.
    m_checkDstApplied = new QCheckBox(QStringLiteral("DST Applied"), group);
    m_checkDstApplied->setObjectName(QStringLiteral("dstApplied"));
    m_checkDstApplied->setAutoFillBackground(true);
    m_checkDstApplied->adjustSize();
    m_checkDstApplied->move(8, 0);

    auto* rows = new QGridLayout(group);
    // The top margin clears the check box at y 0 plus 4 pixels; a check box 20 pixels high gives a
    // 24-pixel margin.
    rows->setContentsMargins(9, m_checkDstApplied->sizeHint().height() + 4, 9, 9);
    auto* advanceLabel = labelFor(QStringLiteral("DST Advance"), m_timeDstAdvance);
    advanceLabel->setObjectName(QStringLiteral("dstAdvanceLabel"));
    rows->addWidget(advanceLabel, 0, 0);
    rows->addWidget(m_timeDstAdvance, 0, 1, 1, 2);
    // Spans all seven columns that the rule rows below use.
    rows->addWidget(m_checkUseRules, 1, 0, 1, 7);
    // Lays out a rule row in columns 0 to 6 as label, week, weekday, "/", month, "/", time; the
    // label's buddy is the week box.
    const auto addRuleRow = [rows](int row, const QString& label, QComboBox* week, QComboBox* weekday,
                                   QComboBox* month, QTimeEdit* time) {
        rows->addWidget(labelFor(label, week), row, 0);
        rows->addWidget(week, row, 1);
        rows->addWidget(weekday, row, 2);
        rows->addWidget(new QLabel(QStringLiteral("/")), row, 3);
        rows->addWidget(month, row, 4);
        rows->addWidget(new QLabel(QStringLiteral("/")), row, 5);
        rows->addWidget(time, row, 6);
    };
    addRuleRow(2, QStringLiteral("Start"), m_comboStartWeek, m_comboStartWeekday, m_comboStartMonth, m_timeRuleStart);
    addRuleRow(3, QStringLiteral("End"), m_comboEndWeek, m_comboEndWeekday, m_comboEndMonth, m_timeRuleEnd);

    // The tab order below fetches the Ok and Cancel buttons from this box.
    QDialogButtonBox* buttons = okCancelButtons(this);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(group);
    outer->addWidget(m_labelZone);
    outer->addWidget(buttons);

    // Tab goes as the dialog reads: Zone... beside the name, "DST Applied" on its group's edge before the group.
    QWidget* order[] = {m_editName,      m_buttonZone,        m_comboSign,         m_timeAdjust,
                        m_checkDstApplied, m_timeDstAdvance,  m_checkUseRules,     m_comboStartWeek,
                        m_comboStartWeekday, m_comboStartMonth, m_timeRuleStart,   m_comboEndWeek,
                        m_comboEndWeekday, m_comboEndMonth,   m_timeRuleEnd,       buttons->button(QDialogButtonBox::Ok),
                        buttons->button(QDialogButtonBox::Cancel)};
    // Chains neighbouring pairs, so the tab order is exactly the array's: 17 widgets give 16
    // setTabOrder calls.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    // clicked fires only on a user action, so the setChecked in OnInitDialog does not call
    // OnDstApplied; toggled, connected below, fires for both, and m_loading filters out the
    // loading case.
    connect(m_checkDstApplied, &QCheckBox::clicked, this, &CCityDlg::OnDstApplied);
    connect(m_buttonZone, &QPushButton::clicked, this, &CCityDlg::OnZone);
    // The name edit and "Use rules" are not connected here, so changing them keeps the zone link.
    for (QComboBox* box : {m_comboSign, m_comboStartWeek, m_comboStartWeekday, m_comboStartMonth, m_comboEndWeek,
                           m_comboEndWeekday, m_comboEndMonth})
        connect(box, &QComboBox::currentIndexChanged, this, &CCityDlg::unlinkZone);
    for (QTimeEdit* time : {m_timeAdjust, m_timeDstAdvance, m_timeRuleStart, m_timeRuleEnd})
        connect(time, &QTimeEdit::timeChanged, this, &CCityDlg::unlinkZone);
    connect(m_checkDstApplied, &QCheckBox::toggled, this, &CCityDlg::unlinkZone);
}

// Fills every control from its field, then saves the controls back, so the fields hold exactly
// what the controls can show (clamped times, nearest items).
void CCityDlg::OnInitDialog() {
    // m_loading stays true until this method returns, so the change signals raised by these
    // setters do not unlink the zone; its earlier value comes back afterwards.
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_editName->setText(m_strName);
    m_checkDstApplied->setChecked(m_bDstApplied != 0);
    setPickerTime(m_timeDstAdvance, m_DstAdvance);
    setPickerTime(m_timeAdjust, m_TimeAdjust);
    // An empty or unknown sign has no encoding in Attr; it opens as "+".
    const int sign = m_strSign.isEmpty() ? -1 : m_comboSign->findText(m_strSign, Qt::MatchStartsWith);
    m_comboSign->setCurrentIndex(sign < 0 ? 0 : sign);
    setPickerTime(m_timeRuleStart, m_RuleStartTime);
    setPickerTime(m_timeRuleEnd, m_RuleEndTime);
    m_checkUseRules->setChecked(m_bUseRules != 0);
    selectDayCode(m_nStartDay, m_comboStartWeek, m_comboStartWeekday, m_comboStartMonth);
    selectDayCode(m_nEndDay, m_comboEndWeek, m_comboEndWeekday, m_comboEndMonth);
    // From here on, a clamped or nearest-item value is also the field's value, even if the dialog
    // is later closed without edits.
    saveFields();
    // Runs while m_loading is still set; showZone itself changes no value control.
    showZone();
}

// Opens the picker on the current zone, and sets the filter text only when there is a zone, so a
// city without one opens the full list.
void CCityDlg::OnZone() {
    ZonePickerDlg picker(this);
    picker.selectZone(m_strZone);
    if (!m_strZone.isEmpty()) picker.filterEdit()->setText(m_strZone);
    // A rejected picker, or a zone applyZone refuses, leaves every field and control as it was.
    if (picker.exec() == QDialog::Accepted) applyZone(picker.selectedZone());
}

bool CCityDlg::applyZone(const QString& zoneId) {
    const ZoneAnalysis zone = analyseZone(zoneId.toStdString(), m_nZoneYear);
    if (!zone.ok()) return false;
    // Saved first, so a name typed but not yet saved counts when deciding whether to keep it.
    saveFields();
    const QString suggestion = QString::fromStdString(suggestCityName(zone.zoneId));
    // The name is replaced only when it is empty or still equals the last suggestion. Picking zone
    // A and then zone B replaces A's suggested name with B's, but a typed name stays.
    const bool suggest = m_strName.isEmpty() || m_strName == m_strSuggestedName;
    presetCityDlg(*this, suggest ? suggestion : m_strName, zone.attr(), zone.rule);
    m_strSuggestedName = suggestion;
    // The zone is set and the unlink flag cleared before OnInitDialog, so the showZone at its end
    // describes the new zone, and the control changes made while loading do not unlink it.
    m_strZone = zoneId;
    m_zoneUnlinked = false;
    OnInitDialog();
    return true;
}

// Names the zone the city follows and says when its dates come from the
// zone's transitions rather than from the rule rows.
void CCityDlg::showZone() {
    // With no zone, the note is shown only after an edit has ended a link; a city that never had a
    // zone keeps the note hidden.
    if (m_strZone.isEmpty()) {
        m_labelZone->setText(QStringLiteral("No zone: the values were changed by hand, and the year entries "
                                            "will come from the rule."));
        m_labelZone->setVisible(m_zoneUnlinked);
        fitHeight();
        return;
    }
    // Analysed again on each call, over the same years that applyZone used (from m_nZoneYear).
    const ZoneAnalysis zone = analyseZone(m_strZone.toStdString(), m_nZoneYear);
    QString text = QStringLiteral("Zone: %1").arg(m_strZone);
    if (!zone.ok())
        text += QStringLiteral(" (not known to this system)");
    else if (zone.dstApplies && !zone.ruleFits)
        text += QStringLiteral(". No weekday rule fits the zone's daylight-saving dates; on OK the year "
                               "entries are taken from the zone's own dates.");
    m_labelZone->setText(text);
    m_labelZone->show();
    fitHeight();
}

// Ignored while controls are being loaded, and when no zone is linked, so only the first hand edit
// after a zone pick does anything.
void CCityDlg::unlinkZone() {
    if (m_loading || m_strZone.isEmpty()) return;
    m_strZone.clear();
    m_zoneUnlinked = true;
    showZone();
}

// Called from OnInitDialog, applyZone, OnDstApplied and done, so the fields match the controls at
// each of those points.
void CCityDlg::saveFields() {
    m_strName = m_editName->text();
    m_bDstApplied = m_checkDstApplied->isChecked() ? 1 : 0;
    m_DstAdvance = pickerTime(m_timeDstAdvance);
    m_TimeAdjust = pickerTime(m_timeAdjust);
    m_strSign = m_comboSign->currentText();
    m_RuleStartTime = pickerTime(m_timeRuleStart);
    m_RuleEndTime = pickerTime(m_timeRuleEnd);
    m_bUseRules = m_checkUseRules->isChecked() ? 1 : 0;
    m_nStartDay = packDayCode(m_comboStartWeek, m_comboStartWeekday, m_comboStartMonth);
    m_nEndDay = packDayCode(m_comboEndWeek, m_comboEndWeekday, m_comboEndMonth);
}

// Clicking "DST Applied" only records the state; nothing is enabled or disabled.
void CCityDlg::OnDstApplied() { saveFields(); }

// Saves on OK and on Cancel alike; the caller tells them apart by the result.
void CCityDlg::done(int result) {
    saveFields();
    QDialog::done(result);
}

// Program-made shows (show, exec) reload the controls from the fields; spontaneous ones, such as
// restoring a minimised window, keep the operator's edits.
void CCityDlg::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        OnInitDialog();
        // What is typed at once is the name (all of it replaced, as Tab into it would).
        m_editName->setFocus(Qt::TabFocusReason);
        m_editName->selectAll();
    }
    QDialog::showEvent(event);
}

// The layout's own minimum takes the wrapped note at its narrowest, so it
// lets a note that appears later squash the rows above it.
void CCityDlg::fitHeight() {
    // activate() settles the layout first, so the height asked for reflects the note's current
    // text.
    QLayout* rows = layout();
    rows->activate();
    const int needed = rows->totalHeightForWidth(width());
    // A result of zero or below gives no usable height, so the dialog is left as it is.
    if (needed <= 0) return;
    setMinimumHeight(needed);
    // Width 400 needing 310 while 280 tall: the minimum becomes 310 and the dialog grows to 310; a
    // taller dialog keeps its height.
    if (height() < needed) resize(width(), needed);
}

void CCityDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only a change of width can change how the note wraps. The resize in fitHeight keeps the
    // width, so it does not call fitHeight again.
    if (event->size().width() != event->oldSize().width()) fitHeight();
}

namespace {

// Clamped to 0..9999, the four digits of a day code, before the 16-bit cast: a packed 12345 is
// stored as 9999, and a negative value as 0.
std::uint16_t storedDayCode(const DayCode& day) { return static_cast<std::uint16_t>(std::clamp(day.pack(), 0, 9999)); }

}  // namespace

// Writes only fields and leaves m_strZone alone; the controls take the values at the next show or
// OnInitDialog call, and clampedTime turns an hour of 24 into 23.
void presetCityDlg(CCityDlg& dlg, const QString& name, const Attr& attr, const Rule& rule) {
    dlg.m_strName = name;
    // A NUL sign gives an empty string, which OnInitDialog opens as "+".
    dlg.m_strSign = attr.sign == '\0' ? QString() : QString(QChar::fromLatin1(attr.sign));
    dlg.m_TimeAdjust = clampedTime(attr.adjustHours, attr.adjustMinutes);
    dlg.m_bDstApplied = attr.dstApplied;
    dlg.m_DstAdvance = clampedTime(attr.advanceHours, attr.advanceMinutes);
    dlg.m_bUseRules = rule.useRules;
    dlg.m_nStartDay = storedDayCode(rule.start.day);
    dlg.m_nEndDay = storedDayCode(rule.end.day);
    dlg.m_RuleStartTime = clampedTime(rule.start.hour, rule.start.minute);
    dlg.m_RuleEndTime = clampedTime(rule.end.hour, rule.end.minute);
}

Attr attrOf(const CCityDlg& dlg) {
    Attr attr;
    // An empty sign is stored as '+', the sign the editor shows for it; otherwise the first
    // character is written as Latin-1.
    attr.sign = dlg.m_strSign.isEmpty() ? '+' : dlg.m_strSign.at(0).toLatin1();
    attr.adjustHours = dlg.m_TimeAdjust.hour();
    attr.adjustMinutes = dlg.m_TimeAdjust.minute();
    attr.dstApplied = dlg.m_bDstApplied;
    attr.advanceHours = dlg.m_DstAdvance.hour();
    attr.advanceMinutes = dlg.m_DstAdvance.minute();
    return attr;
}

// Unpacks the stored day codes into their parts as the fields hold them; no clamping happens here.
Rule ruleOf(const CCityDlg& dlg) {
    Rule rule;
    rule.useRules = dlg.m_bUseRules;
    rule.start = {DayCode::unpack(dlg.m_nStartDay), dlg.m_RuleStartTime.hour(), dlg.m_RuleStartTime.minute()};
    rule.end = {DayCode::unpack(dlg.m_nEndDay), dlg.m_RuleEndTime.hour(), dlg.m_RuleEndTime.minute()};
    return rule;
}

}  // namespace quorlane
