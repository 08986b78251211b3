/*
 * Builds and runs the Option dialog, which edits the Com number, baud rate, device number, display
 * format and automatic sync period. Callers pass values in with setSettings before the first show,
 * which copies them into the controls through updateControls. OK runs updateFields, which checks
 * every number before storing any of them, so settings() and portChanged() see either the old
 * values or a fully checked new set. The port line and its access note follow the Com number and
 * the picker as they change, and the window grows to fit the wrapped note.
 */
#include "dialog_buttons.h"
#include "option_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <climits>
#include <limits>

#include "accessible_names.h"
#include "city_list.h"
#include "link_durations.h"
#include "ms_comm.h"
#include "port_picker.h"
#include "prompter.h"

namespace quorlane {

namespace {

// Also shown for a number above 4294967295, because parseUnsignedField refuses it before the range
// check is reached.
const char* const kWholeNumberPrompt = "Please enter a positive whole number.";

QString rangePrompt(std::uint32_t max) {
    return QStringLiteral("Please enter a whole number between 0 and %1.").arg(max);
}

QLineEdit* numberEdit(QWidget* parent, const QString& spoken) {
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(spoken);
    edit->setAlignment(Qt::AlignCenter);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typing takes digits (and blanks) only; pasted or stored text is still
    // checked on OK.
    static const QRegularExpression typable(QStringLiteral("[ \\t]*[0-9]*[ \\t]*"));
    // The validator is parented to the edit, so it is deleted along with it.
    edit->setValidator(new QRegularExpressionValidator(typable, edit));
    return edit;
}

}  // namespace

std::optional<std::uint32_t> parseUnsignedField(const QString& text) {
    // Surrounding blanks, which the validator lets through, are trimmed away. Signs, points and
    // any other character then fail the digit check, while leading zeros pass ("007" gives 7).
    const QString digits = text.trimmed();
    if (digits.isEmpty()) return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
        // Checking after each digit keeps the 64-bit total below 4294967295 * 10 + 9, so it cannot
        // wrap. "4294967295" is accepted and "4294967296" is refused.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

COptionDlg::COptionDlg(Prompter& prompter, const Profile& profile, QWidget* parent, PortLister listPorts)
    : QDialog(parent), m_prompter(prompter), m_profile(profile), m_listPorts(std::move(listPorts)) {
    useOwnAccessibleNames();
    setWindowTitle(QStringLiteral("Option"));
    buildControls();
}

void COptionDlg::buildControls() {
    auto* comGroup = new QGroupBox(QStringLiteral("Com Setting"), this);
    m_editCom = numberEdit(comGroup, QStringLiteral("Com port number"));
    m_editBaud = numberEdit(comGroup, QStringLiteral("Baud rate"));
    m_editID = numberEdit(comGroup, QStringLiteral("Device ID"));
    m_labelComDevice = new QLabel(comGroup);
    m_labelComDevice->setObjectName(QStringLiteral("comDevice"));
    m_comboPort = new PortPicker(m_listPorts, comGroup);
    m_labelPortAccess = new QLabel(comGroup);
    m_labelPortAccess->setObjectName(QStringLiteral("portAccess"));
    m_labelPortAccess->setWordWrap(true);
    m_labelPortAccess->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The note stays hidden until showPortInfo finds an access problem.
    m_labelPortAccess->hide();
    auto* portLabel = new QLabel(QStringLiteral("Port"), comGroup);
    portLabel->setBuddy(m_comboPort);
    auto* comLayout = new QGridLayout(comGroup);
    const auto label = [comGroup](const QString& text, QWidget* control) {
        auto* made = new QLabel(text, comGroup);
        made->setBuddy(control);
        return made;
    };
    comLayout->addWidget(label(QStringLiteral("Com"), m_editCom), 0, 0);
    comLayout->addWidget(m_editCom, 0, 1);
    comLayout->addWidget(label(QStringLiteral("Baud"), m_editBaud), 0, 2);
    comLayout->addWidget(m_editBaud, 0, 3);
    comLayout->addWidget(label(QStringLiteral("ID"), m_editID), 0, 4);
    comLayout->addWidget(m_editID, 0, 5);
    comLayout->addWidget(portLabel, 1, 0);
    comLayout->addWidget(m_comboPort, 1, 1, 1, 5);
    comLayout->addWidget(m_labelComDevice, 2, 1, 1, 5);
    comLayout->addWidget(m_labelPortAccess, 3, 1, 1, 5);
    // A new Com number may change the device shown in the picker, through showComDevice; editing
    // the picker itself only redoes the description and the note.
    connect(m_editCom, &QLineEdit::textChanged, this, &COptionDlg::showComDevice);
    connect(m_comboPort, &QComboBox::editTextChanged, this, &COptionDlg::showPortInfo);

    auto* formatGroup = new QGroupBox(QStringLiteral("Display format"), this);
    m_radio12 = new QRadioButton(QStringLiteral("12 hour"), formatGroup);
    m_radio24 = new QRadioButton(QStringLiteral("24 hour"), formatGroup);
    m_groupFormat = new QButtonGroup(this);
    // The ids 0 and 1 are the stored format values, so checkedId() in updateFields gives m_nFormat
    // directly.
    m_groupFormat->addButton(m_radio12, 0);
    m_groupFormat->addButton(m_radio24, 1);
    auto* formatLayout = new QHBoxLayout(formatGroup);
    formatLayout->addWidget(m_radio12);
    formatLayout->addWidget(m_radio24);

    m_checkAutoSync = new QCheckBox(this);
    m_checkAutoSync->setAccessibleName(QStringLiteral("Use Auto Sync"));
    m_editPeriod = numberEdit(this, QStringLiteral("Sync Period in minutes"));
    auto* syncLabel = new QLabel(QStringLiteral("Use Auto Sync   -   Sync Period"), this);
    syncLabel->setBuddy(m_editPeriod);
    auto* syncRow = new QHBoxLayout;
    syncRow->addWidget(m_checkAutoSync);
    syncRow->addWidget(syncLabel);
    syncRow->addWidget(m_editPeriod);
    syncRow->addWidget(new QLabel(QStringLiteral("min."), this));

    m_labelLinkTiming = new QLabel(this);
    m_labelLinkTiming->setObjectName(QStringLiteral("linkTiming"));
    QFont small = m_labelLinkTiming->font();
    // pointSizeF() is -1 for a font sized in pixels, and such a font keeps its size.
    if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 0.85);
    m_labelLinkTiming->setFont(small);

    QDialogButtonBox* buttons = okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(comGroup);
    layout->addWidget(formatGroup);
    layout->addLayout(syncRow);
    layout->addWidget(m_labelLinkTiming);
    layout->addWidget(buttons);
}

void COptionDlg::showEvent(QShowEvent* event) {
    // Only the first show loads the controls, so hiding and showing again keeps what the operator
    // typed.
    if (!m_loaded) {
        m_loaded = true;
        updateControls();
        m_editCom->setFocus();
    }
    QDialog::showEvent(event);
}

void COptionDlg::updateControls() {
    // A value outside 0 to 2 is treated as off. A value of 2 shows as checked, and after OK it is
    // stored as 1.
    if (m_bAutoSync < 0 || m_bAutoSync > 2) m_bAutoSync = 0;
    m_checkAutoSync->setChecked(m_bAutoSync != 0);
    m_editPeriod->setText(QString::number(m_nPeriod));
    // Clearing both buttons of an exclusive group takes a non-exclusive moment.
    m_groupFormat->setExclusive(false);
    // If m_nFormat is neither 0 nor 1, both buttons stay clear.
    m_radio12->setChecked(m_nFormat == 0);
    m_radio24->setChecked(m_nFormat == 1);
    m_groupFormat->setExclusive(true);
    m_editCom->setText(QString::number(m_nCom));
    m_editBaud->setText(QString::number(m_nBaud));
    m_editID->setText(QString::number(m_nID));
    // The baud is capped at INT_MAX before the cast, so 4000000000 is passed as 2147483647.
    m_labelLinkTiming->setText(QString::fromStdString(
        linkTimingNote(LinkTiming::read(m_profile), static_cast<int>(std::min<std::uint32_t>(m_nBaud, INT_MAX)),
                       displayNames(m_profile).size())));
    // The port list is refreshed and any earlier pick forgotten, so showComDevice shows the device
    // the Com number names.
    m_comboPort->refresh();
    m_comboPort->clearChosen();
    showComDevice();
    m_loaded = true;
}

bool COptionDlg::updateFields() {
    const int autoSync = m_checkAutoSync->isChecked() ? 1 : 0;
    // Each failing readField has already shown its prompt; returning at once leaves every member
    // unchanged.
    const auto period = readField(m_editPeriod, kMaxPeriod);
    if (!period) return false;
    const int format = m_groupFormat->checkedId();  // -1 when neither is chosen
    const auto com = readField(m_editCom, std::numeric_limits<std::uint32_t>::max());
    if (!com) return false;
    const auto baud = readField(m_editBaud, std::numeric_limits<std::uint32_t>::max());
    if (!baud) return false;
    // The device number goes out as two digits: larger numbers would put
    // other characters on the wire.
    const auto id = readField(m_editID, kMaxId);
    if (!id) return false;
    m_bAutoSync = autoSync;
    m_nPeriod = *period;
    m_nFormat = format;
    m_nCom = *com;
    m_nBaud = *baud;
    m_nID = *id;
    // This is empty when the picker names no device, and portChanged then reports no change.
    m_strPort = m_comboPort->device();
    return true;
}

void COptionDlg::setSettings(const OptionSettings& settings) {
    m_nFormat = settings.format;
    m_bAutoSync = settings.autoSync;
    m_nPeriod = static_cast<std::uint32_t>(settings.period);
    m_nCom = static_cast<std::uint32_t>(settings.com);
    m_nBaud = static_cast<std::uint32_t>(settings.baud);
    m_nID = static_cast<std::uint32_t>(settings.id);
}

OptionSettings COptionDlg::settings() const {
    OptionSettings chosen;
    chosen.format = m_nFormat;
    chosen.autoSync = m_bAutoSync;
    chosen.period = static_cast<int>(m_nPeriod);
    chosen.com = static_cast<int>(m_nCom);
    chosen.baud = static_cast<int>(m_nBaud);
    chosen.id = static_cast<int>(m_nID);
    return chosen;
}

bool COptionDlg::portChanged() const {
    // True only when a device was picked or typed and it differs from the one the Com number
    // names; picking that same device counts as unchanged.
    return !m_strPort.empty() && m_strPort != portDeviceName(m_profile, static_cast<int>(m_nCom));
}

void COptionDlg::accept() {
    // When a field is refused, the dialog stays open with the focus on that field.
    if (updateFields()) QDialog::accept();
}

std::optional<std::uint32_t> COptionDlg::readField(QLineEdit* edit, std::uint32_t max) {
    const auto value = parseUnsignedField(edit->text());
    if (!value) {
        refuse(edit, QString::fromLatin1(kWholeNumberPrompt));
        return std::nullopt;
    }
    // For example, an ID above kMaxId gives the prompt "between 0 and" that maximum.
    if (*value > max) {
        refuse(edit, rangePrompt(max));
        return std::nullopt;
    }
    return value;
}

void COptionDlg::refuse(QLineEdit* edit, const QString& prompt) {
    // The prompt comes first; selecting all afterwards lets typing replace the refused text.
    m_prompter.message(this, windowTitle(), prompt, Prompter::Icon::Warning);
    edit->setFocus();
    edit->selectAll();
}

std::optional<int> COptionDlg::comNumber() const {
    const auto com = parseUnsignedField(m_editCom->text());
    // A number beyond int cannot name a device, so the port line treats it like an invalid number.
    if (!com || *com > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(*com);
}

void COptionDlg::showComDevice() {
    // Until the operator picks a device, the port field shows the one the number names.
    const std::optional<int> com = comNumber();
    // A Com field that is not a valid number shows an empty device.
    if (!m_comboPort->chosen()) m_comboPort->showDevice(com ? portDeviceName(m_profile, *com) : std::string());
    showPortInfo();
}

void COptionDlg::showPortInfo() {
    const std::optional<int> com = comNumber();
    const std::string typed = m_comboPort->device();
    // Without a valid Com number there is no device. Otherwise the device is the picker's text,
    // or, when that is empty, the device the Com number names.
    const std::string device = !com ? std::string() : typed.empty() ? portDeviceName(m_profile, *com) : typed;
    const SerialPortDescription* listed = m_comboPort->listedPort(device);
    // A listed port shows its system device name, followed by its details after a dash.
    QString shown = QString::fromStdString(listed ? listed->systemDevice : device);
    const std::string details = listed ? portDetails(*listed) : std::string();
    if (!details.empty()) shown += QStringLiteral(" \u2014 ") + QString::fromStdString(details);
    m_labelComDevice->setText(shown);

    // The access problem comes from the port list for a listed device, or from the device itself
    // otherwise; with no device there is none.
    const std::string problem = device.empty() ? std::string() : listed ? listed->accessProblem : deviceAccessProblem(device);
    m_labelPortAccess->setText(problem.empty() ? QString() : QString::fromStdString(device + ": " + problem));
    m_labelPortAccess->setVisible(!problem.empty());
}

bool COptionDlg::event(QEvent* event) {
    // The base class handles the event first, so the layout has taken the change in before
    // fitHeight measures it.
    const bool handled = QDialog::event(event);
    // The layout has taken the note's change in; the window follows its height.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

void COptionDlg::fitHeight() {
    // A window does not grow by itself for the lines a wrapped note needs.
    if (!isVisible() || !layout()) return;
    // Height for width counts the wrapped lines at the current width, and the window never shrinks
    // below its minimum size hint.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    resize(width(), qMax(needed, minimumSizeHint().height()));
}

}  // namespace quorlane
