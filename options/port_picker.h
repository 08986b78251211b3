#pragma once
// The port field of the options dialog: an editable list of the machine's
// serial ports, listed again each time it opens, where a path that is not
// listed (a pseudo-terminal, a network serial device) can be typed too.

#include <QComboBox>
#include <string>
#include <vector>

#include "port_list.h"

namespace quorlane {

class PortPicker final : public QComboBox {
public:
    PortPicker(PortLister listPorts, QWidget* parent = nullptr);

    // Lists the ports again, keeping the text the field holds.
    void refresh();
    // The device in the field, without blanks around it.
    std::string device() const;
    // Puts `device` in the field, as the listed entry when it is one.
    void showDevice(const std::string& device);
    // The listed port that `device` reaches, or null.
    const SerialPortDescription* listedPort(const std::string& device) const;
    // Whether the operator picked or typed a device since clearChosen().
    bool chosen() const { return m_chosen; }
    void clearChosen() { m_chosen = false; }

    void showPopup() override;

private:
    PortLister m_listPorts;
    std::vector<SerialPortDescription> m_ports;
    bool m_chosen = false;
};

}  // namespace quorlane
