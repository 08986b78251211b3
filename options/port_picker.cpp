/*
 * Keeps an editable list of serial ports that is filled again from the injected lister each time
 * the popup opens, so ports attached since the dialog opened appear. refresh rebuilds the entries
 * with signals blocked and puts back whatever text the field held. showDevice puts text in and
 * device reads it out. listedPort searches the ports from the last listing. m_chosen records only
 * what the operator does, never what code puts in the field.
 */
#include "port_picker.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>

namespace quorlane {

PortPicker::PortPicker(PortLister listPorts, QWidget* parent) : QComboBox(parent), m_listPorts(std::move(listPorts)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A typed path is taken as typed, never completed to a listed one.
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(30);
    setAccessibleName(QStringLiteral("Port"));
    lineEdit()->setAccessibleName(QStringLiteral("Port device"));
    lineEdit()->setPlaceholderText(QStringLiteral("a device, e.g. /dev/ttyUSB0, or rfc2217://HOST:PORT"));
    // Both signals come only from the operator, so showDevice and refresh leave m_chosen as it
    // was.
    connect(this, &QComboBox::activated, this, [this] { m_chosen = true; });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_chosen = true; });
}

void PortPicker::refresh() {
    const QString text = currentText();
    // An empty lister gives an empty list instead of a call through an empty function.
    m_ports = m_listPorts ? m_listPorts() : std::vector<SerialPortDescription>{};
    {
        // Listeners see no index or text changes while the entries are cleared and refilled.
        const QSignalBlocker quiet(this);
        clear();
        const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        for (const SerialPortDescription& port : m_ports) {
            const QString device = QString::fromStdString(port.device);
            if (port.accessProblem.empty()) addItem(device);
            else addItem(warning, device);
            QString tip = QString::fromStdString(portDetails(port));
            if (port.systemDevice != port.device) tip += (tip.isEmpty() ? "" : "\n") + QString::fromStdString(port.systemDevice);
            if (!port.accessProblem.empty()) tip += (tip.isEmpty() ? "" : "\n") + QString::fromStdString(port.accessProblem);
            setItemData(count() - 1, tip, Qt::ToolTipRole);
        }
        // When the old text is not listed, findText gives -1 and no entry is selected; setEditText
        // then puts the text back either way.
        setCurrentIndex(findText(text));
        setEditText(text);
    }
    // The popup is made as wide as its widest entry plus its frame on both sides.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth());
}

std::string PortPicker::device() const { return currentText().trimmed().toStdString(); }

void PortPicker::showDevice(const std::string& device) {
    const QString text = QString::fromStdString(device);
    const int index = findText(text);
    if (index >= 0) setCurrentIndex(index);
    setEditText(text);
}

// Either spelling of a port finds it.
const SerialPortDescription* PortPicker::listedPort(const std::string& device) const {
    for (const SerialPortDescription& port : m_ports)
        if (sameDevice(device, port.device) || sameDevice(device, port.systemDevice)) return &port;
    return nullptr;
}

void PortPicker::showPopup() {
    refresh();
    QComboBox::showPopup();
}

}  // namespace quorlane
