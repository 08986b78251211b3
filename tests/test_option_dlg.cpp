// The options dialog: loading, the Com device hint and validation on OK.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "option_dlg.h"
#include "port_picker.h"
#include "profile.h"
#include "recording_prompter.h"
#include "temp_settings.h"

using namespace quorlane;

namespace {

const QString kFtdi = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const QString kDenied = "permission denied: your user must be in the group \"dialout\" that owns the device "
                        "(add yourself to it, then log in again)";

SerialPortDescription port(const QString& device, const QString& system, const char* description = "",
                           const char* maker = "", const char* serial = "", const QString& access = {}) {
    return {device.toStdString(), system.toStdString(), description, maker, serial, access.toStdString()};
}

// A USB adapter with a stable name, and one this user may not open.
std::vector<SerialPortDescription> twoAdapters() {
    return {port(kFtdi, "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"),
            port("/dev/ttyUSB1", "/dev/ttyUSB1", "", "", "", kDenied)};
}

QStringList items(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
    return texts;
}

}  // namespace

class TestOptionDlg : public QObject {
    Q_OBJECT

    // The dialog offers `ports` in place of the machine's.
    struct Rig {
        explicit Rig(const std::string& settings = "", std::vector<SerialPortDescription> ports = {})
            : dir(settings), ports(std::move(ports)) {}
        test::TempSettings dir;
        std::vector<SerialPortDescription> ports;
        Profile profile{dir.path()};
        test::RecordingPrompter prompter;
        COptionDlg dlg{prompter, profile, nullptr, [this] { return ports; }};
    };

    // The fields as the Option command loads them from an empty settings file.
    static void loadDefaults(COptionDlg& dlg) {
        dlg.m_nFormat = 0;
        dlg.m_bAutoSync = 0;
        dlg.m_nPeriod = 0;
        dlg.m_nCom = 1;
        dlg.m_nBaud = 9600;
        dlg.m_nID = 1;
    }

private slots:
    void opensWithTheDefaults() {
        Rig rig;
        loadDefaults(rig.dlg);
        rig.dlg.show();
        QCOMPARE(rig.dlg.windowTitle(), QString("Option"));
        QVERIFY(!rig.dlg.m_checkAutoSync->isChecked());
        QCOMPARE(rig.dlg.m_editPeriod->text(), QString("0"));
        QVERIFY(rig.dlg.m_radio12->isChecked());
        QVERIFY(!rig.dlg.m_radio24->isChecked());
        QCOMPARE(rig.dlg.m_editCom->text(), QString("1"));
        QCOMPARE(rig.dlg.m_editBaud->text(), QString("9600"));
        QCOMPARE(rig.dlg.m_editID->text(), QString("1"));
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/ttyS0"));
    }

    void noteSaysTheLinkBoundsAndTheValuesInForce() {
        Rig rig("[City]\nName=Paris\nDisplay=Paris\n[Send]\nRepeat=257\nDelay=655360\nCharDelay=-4\n");
        loadDefaults(rig.dlg);
        rig.dlg.show();
        const QString note = rig.dlg.m_labelLinkTiming->text();
        QVERIFY2(note.contains("[Send]"), qPrintable(note));
        QVERIFY2(note.contains("Repeat 0 to 255 retries, Delay 0 to 60000 ms, CharDelay 0 to 5000 ms"), qPrintable(note));
        QVERIFY2(note.contains("Now: Repeat 1, Delay 60000 ms, CharDelay 0 ms."), qPrintable(note));
        QVERIFY2(note.contains("a Send of the 1 shown city at most"), qPrintable(note));
    }

    void outOfRangeStoredValuesShowClear() {
        Rig rig;
        loadDefaults(rig.dlg);
        rig.dlg.m_bAutoSync = 7;
        rig.dlg.m_nFormat = 5;
        rig.dlg.updateControls();
        QVERIFY(!rig.dlg.m_checkAutoSync->isChecked());
        QVERIFY(!rig.dlg.m_radio12->isChecked() && !rig.dlg.m_radio24->isChecked());
        QVERIFY(rig.dlg.updateFields());
        QCOMPARE(rig.dlg.m_bAutoSync, 0);
        QCOMPARE(rig.dlg.m_nFormat, -1);
    }

    void comDeviceFollowsTheTypedNumber() {
        Rig rig("[Ports]\ncom3=/dev/ttyUSB0\n");
        loadDefaults(rig.dlg);
        rig.dlg.updateControls();
        rig.dlg.m_editCom->clear();
        QTest::keyClicks(rig.dlg.m_editCom, "3");
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/ttyUSB0"));
        QTest::keyClicks(rig.dlg.m_editCom, "-x");  // not typable
        QCOMPARE(rig.dlg.m_editCom->text(), QString("3"));
        rig.dlg.m_editCom->setText("3x");  // pasted
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString());
    }

    void validation_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prompt");  // empty: accepted
        const QString whole = "Please enter a positive whole number.";
        QTest::newRow("period 70000") << "period" << "70000" << "";
        QTest::newRow("period 70001") << "period" << "70001" << "Please enter a whole number between 0 and 70000.";
        QTest::newRow("period empty") << "period" << "" << whole;
        QTest::newRow("period -1") << "period" << "-1" << whole;
        QTest::newRow("period blanks") << "period" << " \t12 " << "";
        QTest::newRow("period 1 2") << "period" << "1 2" << whole;
        QTest::newRow("com 0") << "com" << "0" << "";
        QTest::newRow("com +1") << "com" << "+1" << whole;
        QTest::newRow("baud 2^32") << "baud" << "4294967296" << whole;
        QTest::newRow("baud 115200") << "baud" << "115200" << "";
        QTest::newRow("id 99") << "id" << "99" << "";
        QTest::newRow("id 100") << "id" << "100" << "Please enter a whole number between 0 and 99.";
    }

    void validation() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, prompt);
        Rig rig;
        loadDefaults(rig.dlg);
        rig.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.dlg));
        QLineEdit* edit = field == "period" ? rig.dlg.m_editPeriod
                          : field == "com"  ? rig.dlg.m_editCom
                          : field == "baud" ? rig.dlg.m_editBaud
                                            : rig.dlg.m_editID;
        edit->setText(text);
        rig.dlg.accept();
        if (prompt.isEmpty()) {
            QVERIFY(rig.prompter.boxes.empty());
            QCOMPARE(rig.dlg.result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(rig.prompter.texts(), QStringList{prompt});
        QCOMPARE(rig.prompter.boxes[0].icon, Prompter::Icon::Warning);
        QVERIFY(rig.dlg.isVisible());
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->selectedText(), text);
    }

    void acceptedValuesReachTheFields() {
        Rig rig;
        loadDefaults(rig.dlg);
        rig.dlg.updateControls();
        rig.dlg.m_checkAutoSync->setChecked(true);
        rig.dlg.m_editPeriod->setText(" 12 ");
        rig.dlg.m_radio24->setChecked(true);
        rig.dlg.m_editCom->setText("4");
        rig.dlg.m_editBaud->setText("19200");
        rig.dlg.m_editID->setText("7");
        QVERIFY(rig.dlg.updateFields());
        QCOMPARE(rig.dlg.m_bAutoSync, 1);
        QCOMPARE(rig.dlg.m_nPeriod, 12u);
        QCOMPARE(rig.dlg.m_nFormat, 1);
        QCOMPARE(rig.dlg.m_nCom, 4u);
        QCOMPARE(rig.dlg.m_nBaud, 19200u);
        QCOMPARE(rig.dlg.m_nID, 7u);
    }

    void oneOkPressGivesOnePrompt() {
        Rig rig;
        loadDefaults(rig.dlg);
        rig.dlg.updateControls();
        rig.dlg.m_editPeriod->setText("80000");
        rig.dlg.m_editID->setText("abc");
        QVERIFY(!rig.dlg.updateFields());
        QCOMPARE(rig.prompter.boxes.size(), size_t(1));
        QCOMPARE(rig.dlg.m_nPeriod, 0u);  // nothing taken from a refused exchange
    }

    void portFieldShowsTheDeviceOfTheComNumber() {
        Rig rig("[Ports]\nCOM2=/dev/ttyUSB1\n", twoAdapters());
        loadDefaults(rig.dlg);
        rig.dlg.m_nCom = 2;
        rig.dlg.show();
        QCOMPARE(items(*rig.dlg.m_comboPort), QStringList({kFtdi, "/dev/ttyUSB1"}));
        QCOMPARE(rig.dlg.m_comboPort->currentText(), QString("/dev/ttyUSB1"));
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/ttyUSB1"));
        QVERIFY(rig.dlg.m_labelPortAccess->isVisible());
        QCOMPARE(rig.dlg.m_labelPortAccess->text(), "/dev/ttyUSB1: " + kDenied);
        // The window is tall enough for every line of the note.
        QCoreApplication::processEvents();
        QVERIFY(rig.dlg.m_labelPortAccess->height() >= rig.dlg.m_labelPortAccess->heightForWidth(rig.dlg.m_labelPortAccess->width()));

        // Another number: the device it names, and what keeps that from opening.
        rig.dlg.m_editCom->clear();
        QTest::keyClicks(rig.dlg.m_editCom, "200");
        QCOMPARE(rig.dlg.m_comboPort->currentText(), QString("/dev/ttyS199"));
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/ttyS199"));
        QCOMPARE(rig.dlg.m_labelPortAccess->text(), QString("/dev/ttyS199: the device does not exist (is it plugged in?)"));
        rig.dlg.m_editCom->setText("3x");
        QCOMPARE(rig.dlg.m_comboPort->currentText(), QString());
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString());
        QVERIFY(rig.dlg.m_labelPortAccess->isHidden());
    }

    void pickedPortIsKeptForTheComNumber() {
        Rig rig("", twoAdapters());
        loadDefaults(rig.dlg);
        rig.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.dlg));
        rig.dlg.m_comboPort->setFocus();
        QTest::keyClick(rig.dlg.m_comboPort, Qt::Key_Down);  // the first listed port
        QCOMPARE(rig.dlg.m_comboPort->currentText(), kFtdi);
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/ttyUSB0 \u2014 FT232R USB UART, FTDI, serial number A50285BI"));
        QVERIFY(rig.dlg.m_labelPortAccess->isHidden());

        // The pick stays when the number changes: OK stores it for that number.
        rig.dlg.m_editCom->setText("4");
        QCOMPARE(rig.dlg.m_comboPort->currentText(), kFtdi);
        QVERIFY(rig.dlg.updateFields());
        QCOMPARE(rig.dlg.m_nCom, 4u);
        QCOMPARE(QString::fromStdString(rig.dlg.m_strPort), kFtdi);
        QVERIFY(rig.dlg.portChanged());

        QTest::keyClick(rig.dlg.m_comboPort, Qt::Key_Down);  // the one this user may not open says so
        QCOMPARE(rig.dlg.m_comboPort->currentText(), QString("/dev/ttyUSB1"));
        QVERIFY(rig.dlg.m_labelPortAccess->isVisible());
        QCOMPARE(rig.dlg.m_labelPortAccess->text(), "/dev/ttyUSB1: " + kDenied);
    }

    void typedPathIsTakenAsTyped() {
        Rig rig("", twoAdapters());
        loadDefaults(rig.dlg);
        rig.dlg.show();
        QLineEdit* edit = rig.dlg.m_comboPort->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, " /dev/quorlane-pty-7 ");
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/quorlane-pty-7"));
        QCOMPARE(rig.dlg.m_labelPortAccess->text(),
                 QString("/dev/quorlane-pty-7: the device does not exist (is it plugged in?)"));
        rig.dlg.m_editCom->setText("2");
        QVERIFY(rig.dlg.updateFields());
        QCOMPARE(rig.dlg.m_strPort, std::string("/dev/quorlane-pty-7"));
        QVERIFY(rig.dlg.portChanged());
    }

    void typedNetworkAddressIsTakenAsTyped() {
        // An address is no file: nothing says it is missing, only how it is badly written.
        Rig rig("", twoAdapters());
        loadDefaults(rig.dlg);
        rig.dlg.show();
        QLineEdit* edit = rig.dlg.m_comboPort->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, " rfc2217://[::1]:2001 ");
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("rfc2217://[::1]:2001"));
        QVERIFY(rig.dlg.m_labelPortAccess->isHidden());
        QVERIFY(rig.dlg.updateFields());
        QCOMPARE(rig.dlg.m_strPort, std::string("rfc2217://[::1]:2001"));
        QVERIFY(rig.dlg.portChanged());

        edit->selectAll();
        QTest::keyClicks(edit, "tcp://clock-box");
        QVERIFY(rig.dlg.m_labelPortAccess->isVisible());
        QCOMPARE(rig.dlg.m_labelPortAccess->text(),
                 QString("tcp://clock-box: the port number is missing (e.g. rfc2217://192.168.1.20:2001)"));
    }

    void unchangedPortIsNotStoredAgain() {
        // The stored name stays as stored, though the list names that adapter by its stable link.
        Rig rig("[Ports]\nCOM1=/dev/ttyUSB0\n", twoAdapters());
        loadDefaults(rig.dlg);
        rig.dlg.show();
        QCOMPARE(rig.dlg.m_comboPort->currentText(), QString("/dev/ttyUSB0"));
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/ttyUSB0 \u2014 FT232R USB UART, FTDI, serial number A50285BI"));
        QVERIFY(rig.dlg.updateFields());
        QVERIFY(!rig.dlg.portChanged());
        // An emptied field leaves the number's device as it is.
        rig.dlg.m_comboPort->setEditText("  ");
        QCOMPARE(rig.dlg.m_labelComDevice->text(), QString("/dev/ttyUSB0 \u2014 FT232R USB UART, FTDI, serial number A50285BI"));
        QVERIFY(rig.dlg.updateFields());
        QVERIFY(!rig.dlg.portChanged());
    }

    void openingTheListListsAgain() {
        Rig rig;
        loadDefaults(rig.dlg);
        rig.dlg.show();
        QCOMPARE(rig.dlg.m_comboPort->count(), 0);
        QCOMPARE(rig.dlg.m_comboPort->currentText(), QString("/dev/ttyS0"));
        rig.ports = twoAdapters();  // plugged in while the dialog is open
        rig.dlg.m_comboPort->showPopup();
        QCOMPARE(items(*rig.dlg.m_comboPort), QStringList({kFtdi, "/dev/ttyUSB1"}));
        QCOMPARE(rig.dlg.m_comboPort->currentText(), QString("/dev/ttyS0"));
        rig.dlg.m_comboPort->hidePopup();
        QCOMPARE(rig.dlg.m_comboPort->itemData(0, Qt::ToolTipRole).toString(),
                 QString("FT232R USB UART, FTDI, serial number A50285BI\n/dev/ttyUSB0"));
        QVERIFY(rig.dlg.m_comboPort->itemIcon(0).isNull());
        QVERIFY(rig.dlg.m_comboPort->itemData(1, Qt::ToolTipRole).toString().contains("\"dialout\""));
        QVERIFY(!rig.dlg.m_comboPort->itemIcon(1).isNull());
    }
};

QTEST_MAIN(TestOptionDlg)
#include "test_option_dlg.moc"
