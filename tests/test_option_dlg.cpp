// The options dialog: loading, the Com device hint and validation on OK.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "option_dlg.h"
#include "profile.h"
#include "prompter_recorder.h"
#include "temp_settings.h"

using namespace quorlane;

class TestOptionDlg : public QObject {
    Q_OBJECT

    struct Rig {
        explicit Rig(const std::string& settings = "") : dir(settings) {}
        test::TempSettings dir;
        Profile profile{dir.path()};
        test::RecordingPrompter prompter;
        COptionDlg dlg{prompter, profile};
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
};

QTEST_MAIN(TestOptionDlg)
#include "test_option_dlg.moc"
