#pragma once
// The options dialog: port number, line speed, device number, the clock's
// 12/24-hour format and automatic synchronisation with its period.

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device_settings.h"
#include "port_list.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quorlane {

class PortPicker;
class Profile;
class Prompter;

// An unsigned decimal number as typed: blanks and tabs around it ignored, no
// sign, digits only, not empty, within 32 bits.
std::optional<std::uint32_t> parseUnsignedField(const QString& text);

class COptionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kMaxPeriod = key::kPeriod.max;
    static constexpr std::uint32_t kMaxId = key::kId.max;

    // `prompter` shows the validation prompts; `profile` names the device a
    // port number stands for; `listPorts` gives the ports to pick from.
    COptionDlg(Prompter& prompter, const Profile& profile, QWidget* parent = nullptr,
               PortLister listPorts = listSerialPorts);

    // Fields; the caller sets them before the dialog opens and reads them after OK.
    int m_bAutoSync = 0;
    std::uint32_t m_nPeriod = 0;  // minutes
    int m_nFormat = -1;           // 0 = 12 hour, 1 = 24 hour, -1 = neither
    std::uint32_t m_nCom = 0;
    std::uint32_t m_nBaud = 0;
    std::uint32_t m_nID = 0;
    // The device picked or typed for the Com number (read on OK); empty keeps
    // the device the number names now.
    std::string m_strPort;

    // All the fields from settings, before the dialog opens; and those OK chose.
    void setSettings(const OptionSettings& settings);
    OptionSettings settings() const;

    // Whether OK is to store m_strPort as [Ports] COM<m_nCom>: it differs from
    // what that number names now.
    bool portChanged() const;

    // Fields to controls (done when the dialog opens).
    void updateControls();
    // Controls to fields, in exchange order, stopping at the first field that
    // fails: one prompt, focus back on that field with its text selected.
    bool updateFields();

    void accept() override;

    // The controls, reachable by tests.
    QCheckBox* m_checkAutoSync = nullptr;
    QLineEdit* m_editPeriod = nullptr;
    QRadioButton* m_radio12 = nullptr;
    QRadioButton* m_radio24 = nullptr;
    QLineEdit* m_editCom = nullptr;
    QLineEdit* m_editBaud = nullptr;
    QLineEdit* m_editID = nullptr;
    QLabel* m_labelComDevice = nullptr;   // the device the Com number names, and what it is
    PortPicker* m_comboPort = nullptr;    // the machine's ports; a path can be typed too
    QLabel* m_labelPortAccess = nullptr;  // why this user may not open that device
    QLabel* m_labelLinkTiming = nullptr;  // the [Send] tuning keys: bounds and longest durations

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    void showComDevice();
    void showPortInfo();
    void fitHeight();
    std::optional<int> comNumber() const;
    // Reads one edit; prompts and refocuses on failure.
    std::optional<std::uint32_t> readField(QLineEdit* edit, std::uint32_t max);
    void refuse(QLineEdit* edit, const QString& prompt);

    Prompter& m_prompter;
    const Profile& m_profile;
    QButtonGroup* m_groupFormat = nullptr;
    bool m_loaded = false;
    PortLister m_listPorts;
    std::vector<SerialPortDescription> m_ports;
    bool m_portChosen = false;  // the operator picked or typed a device
};

}  // namespace quorlane
