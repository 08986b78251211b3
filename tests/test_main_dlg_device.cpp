// The main window's device commands: Send, Sync, the sync timer and Option,
// against a scripted port on a virtual clock, and once against the emulator.

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <chrono>

#include "fixed_clock.h"
#include "device_emulator.h"
#include "main_dlg_rig.h"
#include "option_dlg.h"
#include "port_picker.h"
#include "profile.h"
#include "progress_dlg.h"
#include "prompter.h"
#include "qt_serial_port.h"
#include "recording_prompter.h"
#include "temp_settings.h"
#include "waiter.h"

using namespace quorlane;
using namespace std::chrono;
using test::FakePort;

namespace {

// Two-city profile text that every Rig and PtyRig starts from; tests append sections such as
// [Auto], [Send] or [Ports] after it, so the two cities are always there.
const std::string kTwoCities =
    "[City]\nName=Paris,Rome\nDisplay=Rome,Paris\n"
    "[Rome]\nAttr=+010000000\n"
    "[Paris]\nAttr=+010010100\n2007=0325010010280200\n";

// The window with a device answering on the port; dialogs are answered as
// they stand, never shown.
struct Rig : test::MainDlgRig {
    // The writer defaults to atomic file writes, but a test can pass one that returns an error
    // instead, to check what Option and the timer do when settings cannot be stored.
    explicit Rig(const std::string& settings = kTwoCities, FileWriter writer = writeFileAtomically)
        : MainDlgRig({.content = settings, .writer = std::move(writer), .device = true, .showDialogs = false}) {}

    // Answers the options dialog with OK after `edit` has changed its controls.
    void answerOptions(std::function<void(COptionDlg&)> edit) {
        // The prompter runs one queued step for each dialog it is given. A step's return value is
        // the dialog's outcome, with false acting as Cancel, so here OK holds only if updateFields
        // accepts the edited controls.
        prompter.steps.push_back([edit](QDialog& d) {
            auto& options = dynamic_cast<COptionDlg&>(d);
            // The controls are filled from the dialog's fields first, so `edit` changes what the
            // dialog would show and updateFields reads back that edited state.
            options.updateControls();
            edit(options);
            return options.updateFields();
        });
    }
};

// rfind from position 0 can only match at the start, so this is a prefix test: true only when the
// message begins with "<T", as the timer's sync message does in otherTimersSendNothing.
bool isTimeSet(const std::string& message) { return message.rfind("<T", 0) == 0; }

// The real window, port and waiter against the emulator on a pty.
struct PtyRig {
    // The profile maps COM1 to the emulator's pty path and then takes any extra text. The waiter's
    // UserInput mode defaults to Held; cancelReachesTheEventLoopTheLinkWaitsIn passes Served so
    // that a click is handled while the link waits.
    explicit PtyRig(EmulatorOptions options = {}, const std::string& send = "",
                    EventLoopWaiter::UserInput input = EventLoopWaiter::UserInput::Held)
        : device(options), dir(kTwoCities + "[Ports]\nCOM1=" + device.path() + "\n" + send), waiter(input) {
        dlg.show();
    }
    // Members are built in declaration order. So device exists before dir's initialiser calls
    // device.path(), and profile, clock, prompter, port and waiter all exist before dlg binds to
    // them.
    PtyDevice device;
    test::TempSettings dir;
    Profile profile{dir.path()};
    SystemClock clock;
    test::RecordingPrompter prompter;
    QtSerialPort port;
    EventLoopWaiter waiter;
    // Declared last, dlg is also destroyed first, before the port, waiter and profile it was
    // given.
    CMainDlg dlg{profile, clock, prompter, port, waiter};
};

}  // namespace

class TestMainDlgDevice : public QObject {
    Q_OBJECT
private slots:
    // Rows give the period in minutes as typed and the expected interval in milliseconds: 5 ×
    // 60000 = 300000, 0 stays 0, and 70000 × 60000 = 4,200,000,000. That last value still fits the
    // unsigned 32-bit column.
    void okStartsTheTimerWithThePeriodInMilliseconds_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<uint>("interval");
        QTest::newRow("5 min") << "5" << 300000u;
        QTest::newRow("0 min") << "0" << 0u;
        QTest::newRow("70000 min") << "70000" << 4200000000u;
    }
    // Ticking automatic sync and typing a period, then OK, must start the timer and store the
    // settings without touching the port.
    void okStartsTheTimerWithThePeriodInMilliseconds() {
        QFETCH(QString, period);
        QFETCH(uint, interval);
        Rig rig;
        rig.answerOptions([&](COptionDlg& o) {
            o.m_checkAutoSync->setChecked(true);
            o.m_editPeriod->setText(period);
        });
        // OnOption runs the dialog through the recording prompter, which consumes the step queued
        // by answerOptions.
        rig.dlg->OnOption();
        QVERIFY(rig.dlg->m_syncTimer.isActive());
        QCOMPARE(rig.dlg->m_syncTimer.interval(), interval);
        QCOMPARE(rig.profile.GetProfileInt("Auto", "AutoSync", -1), 1);
        QCOMPARE(rig.profile.GetProfileString("Auto", "Period"), period.toStdString());
        // OK stores Option's whole set of settings. Baud and ID therefore appear in the profile as
        // 9600 and 1, even though the edit left them alone.
        QCOMPARE(rig.profile.GetProfileInt("Send", "Baud", -1), 9600);
        QCOMPARE(rig.profile.GetProfileInt("Send", "ID", -1), 1);
        // The format did not change: nothing is sent and no box is shown.
        QCOMPARE(rig.port.opens, 0);
        QVERIFY(rig.prompter.boxes.empty());
    }

    // With AutoSync=1 and Period=3 already in the profile, the window starts the timer when it is
    // built, before any Option call.
    void clearingAutoSyncKillsTheTimer() {
        Rig rig(kTwoCities + "[Auto]\nAutoSync=1\nPeriod=3\n");
        QVERIFY(rig.dlg->m_syncTimer.isActive());
        rig.answerOptions([](COptionDlg& o) { o.m_checkAutoSync->setChecked(false); });
        rig.dlg->OnOption();
        QVERIFY(!rig.dlg->m_syncTimer.isActive());
        QCOMPARE(rig.profile.GetProfileInt("Auto", "AutoSync", -1), 0);
    }

    // 71583 minutes is 4,294,980,000 ms, above the 32-bit limit of 4,294,967,295, so wrapping
    // would leave 12,704 ms. The window instead clamps to 70000 minutes, 4,200,000,000 ms, and the
    // dialog shows 70000.
    void aPeriodAboveWhatOptionAcceptsIsTakenAsTheLargest() {
        Rig rig(kTwoCities + "[Auto]\nAutoSync=1\nPeriod=71583\n");
        QCOMPARE(rig.dlg->m_syncTimer.interval(), 4200000000u);  // not 12.7 s, as 32 bits would wrap it
        QString shown;
        // This step only reads the period the dialog displays and returns false, which cancels, so
        // nothing is stored.
        rig.prompter.steps.push_back([&](QDialog& d) {
            auto& options = dynamic_cast<COptionDlg&>(d);
            options.updateControls();
            shown = options.m_editPeriod->text();
            return false;
        });
        rig.dlg->OnOption();
        QCOMPARE(shown, QString("70000"));
    }

    void cancelChangesNothing() {
        Rig rig(kTwoCities + "[Auto]\nAutoSync=1\nPeriod=3\n");
        const std::string before = rig.settings.read();
        rig.dlg->OnOption();  // the recording prompter cancels
        QCOMPARE(rig.settings.read(), before);
        QVERIFY(rig.dlg->m_syncTimer.isActive());
        // 3 minutes is 180000 ms; Cancel leaves the running timer at that interval.
        QCOMPARE(rig.dlg->m_syncTimer.interval(), 180000u);
    }

    // Each way of closing Options still runs one held tick afterwards: Cancel, OK, and OK whose
    // settings write fails. Only OK with automatic sync switched off drops the tick.
    void tickWhileOptionsAreOpenRunsWhenTheyClose_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("syncs");
        QTest::newRow("Cancel") << "cancel" << 1;
        QTest::newRow("OK") << "ok" << 1;
        QTest::newRow("a failed write") << "failed write" << 1;
        QTest::newRow("OK with automatic sync switched off") << "switch off" << 0;
    }
    void tickWhileOptionsAreOpenRunsWhenTheyClose() {
        QFETCH(QString, close);
        QFETCH(int, syncs);
        const bool fail = close == "failed write";
        // Only the "failed write" row gets a writer that reports a read-only file system; the
        // other rows write to the settings file.
        Rig rig(kTwoCities + "[Auto]\nAutoSync=1\nPeriod=3\n", [fail](const std::filesystem::path& path, const std::string& bytes) {
            return fail ? WriteResult{path.string() + ": Read-only file system"} : writeFileAtomically(path, bytes);
        });
        // 99 is a sentinel, so the later comparison with 0 fails if the step never ran.
        std::size_t writtenWhileOpen = 99;
        rig.prompter.steps.push_back([&](QDialog& d) {
            // Timer id 1 is the one that syncs; otherTimersSendNothing shows that id 2 sends
            // nothing.
            rig.dlg->OnTimer(1);  // the timer ticks while the dialog is open
            writtenWhileOpen = rig.port.written.size();
            if (close == "cancel") return false;
            auto& options = dynamic_cast<COptionDlg&>(d);
            options.updateControls();
            if (close == "switch off") options.m_checkAutoSync->setChecked(false);
            return options.updateFields();
        });
        rig.dlg->OnOption();
        QCOMPARE(writtenWhileOpen, std::size_t(0));  // the port is left alone meanwhile
        QCOMPARE(int(rig.port.written.size()), syncs);
        if (syncs) QVERIFY(isTimeSet(rig.port.written[0]));
        QCOMPARE(rig.prompter.boxes.size(), std::size_t(fail ? 1 : 0));  // a timed sync shows no box
        if (fail) QVERIFY(rig.prompter.boxes[0].text.contains("Read-only file system"));
        // One manual sync after the dialog closes adds exactly one message. That shows the
        // deferred tick left neither the port held nor a second sync queued.
        rig.dlg->OnSync();  // nothing is left pending or held
        QCOMPARE(int(rig.port.written.size()), syncs + 1);
    }

    // A changed display format is written to the port at once, reported in a "Send Clock" box, and
    // stored as Format=1.
    void changedFormatIsSentAndStored() {
        Rig rig;
        rig.answerOptions([](COptionDlg& o) { o.m_radio24->setChecked(true); });
        rig.dlg->OnOption();
        QCOMPARE(rig.port.written, std::vector<std::string>{"<ID01><H2>\r\n"});
        QCOMPARE(rig.prompter.texts(), QStringList{"Quorlane Setting Success!"});
        QCOMPARE(rig.prompter.boxes[0].caption, QString("Send Clock"));
        QCOMPARE(rig.profile.GetProfileInt("Display", "Format", -1), 1);
    }

    // All of Option's settings are stored in one go, or none, and a format
    // is sent only from settings that were stored.
    void formatIsNotSentFromSettingsThatWereNotStored() {
        // Every write fails, so no part of Option's settings can be stored.
        Rig rig(kTwoCities, [](const std::filesystem::path& path, const std::string&) {
            return WriteResult{path.string() + ": No space left on device"};
        });
        const std::string before = rig.settings.read();
        rig.answerOptions([](COptionDlg& o) {
            o.m_radio24->setChecked(true);
            o.m_editCom->setText("3");
        });
        rig.dlg->OnOption();
        QVERIFY(rig.port.written.empty());
        QCOMPARE(rig.prompter.boxes.size(), std::size_t(1));
        QVERIFY(rig.prompter.boxes[0].text.contains(QString::fromStdString(rig.settings.path().string())));
        QVERIFY(rig.prompter.boxes[0].text.contains("No space left on device"));
        // The settings file is unchanged byte for byte: neither the format nor the COM number
        // reached it.
        QCOMPARE(rig.settings.read(), before);
    }

    // Choosing a device in the port combo stores it under the COM number typed in the dialog.
    void pickedPortIsStoredForTheComNumber() {
        Rig rig;
        const std::string adapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        // The port lister is replaced with one that returns a single port, so Key_Down in the
        // combo selects it.
        rig.dlg->m_listPorts = [adapter] {
            SerialPortDescription port;
            port.device = adapter;
            port.systemDevice = "/dev/ttyUSB0";
            return std::vector<SerialPortDescription>{port};
        };
        rig.answerOptions([](COptionDlg& o) {
            o.m_editCom->setText("3");
            QTest::keyClick(o.m_comboPort, Qt::Key_Down);
        });
        rig.dlg->OnOption();
        QCOMPARE(rig.profile.GetProfileInt("Send", "Com", -1), 3);
        QCOMPARE(rig.profile.GetProfileString("Ports", "COM3"), adapter);
        // portDeviceName resolves COM 3 through the [Ports] entry to the stored device path.
        QCOMPARE(portDeviceName(rig.profile, 3), adapter);

        // OK with the same port changes nothing more.
        const std::string stored = rig.settings.read();
        // The second OK changes nothing: no bytes in the file and no box.
        rig.answerOptions([](COptionDlg&) {});
        rig.dlg->OnOption();
        QCOMPARE(rig.settings.read(), stored);
        QVERIFY(rig.prompter.boxes.empty());
    }

    // Only timer id 1 syncs, and the sync message it writes carries the rig's fixed clock time.
    void otherTimersSendNothing() {
        Rig rig;
        rig.dlg->OnTimer(2);
        QVERIFY(rig.port.written.empty());
        rig.dlg->OnTimer(1);
        QCOMPARE(rig.port.written, std::vector<std::string>{"<T0703154140509>\r\n"});
        QVERIFY(rig.prompter.boxes.empty());  // a timed sync shows no box
    }

    // onMessage runs while Send's result box is up and the port is still open. A tick at that
    // moment writes nothing. The sync runs after the box closes and the port is released, which
    // reopens the port: 21 Send messages, then one time message, and two opens.
    void tickWhilePortIsHeldIsDeferred() {
        Rig rig;
        std::size_t writtenAtTick = 0;
        rig.prompter.onMessage = [&](const test::RecordingPrompter::Box&) {
            QVERIFY(rig.port.isOpen());
            writtenAtTick = rig.port.written.size();
            rig.dlg->OnTimer(1);
            QCOMPARE(rig.port.written.size(), writtenAtTick);  // the held port is left alone
        };
        rig.dlg->OnSend();
        QCOMPARE(rig.prompter.texts(), QStringList{"Quorlane Sending Success!"});
        QCOMPARE(writtenAtTick, std::size_t(21));
        QCOMPARE(rig.port.written.size(), std::size_t(22));
        QVERIFY(isTimeSet(rig.port.written.back()));
        QCOMPARE(rig.port.opens, 2);
        QVERIFY(!rig.port.isOpen());
    }

    // A silent port still ends Sync with "Finished" and an Information icon. The port is already
    // closed when the box appears, and the progress window is hidden.
    void syncWithNoDeviceEndsFinished() {
        Rig rig;
        rig.port.script = FakePort::silent();
        bool openAtBox = true;
        rig.prompter.onMessage = [&](const test::RecordingPrompter::Box&) { openAtBox = rig.port.isOpen(); };
        rig.dlg->OnSync();
        QCOMPARE(rig.prompter.texts(), QStringList{"Sync Clock Finished!"});
        QCOMPARE(rig.prompter.boxes[0].caption, QString("Sync Clock"));
        QCOMPARE(rig.prompter.boxes[0].icon, Prompter::Icon::Information);
        QVERIFY(!openAtBox);
        QVERIFY(!rig.dlg->m_wndProgress->isVisible());
    }

    // With opening set to fail, the first tick's error box fires another tick from inside
    // onMessage. Only one box results, because a tick while an error box is up adds none.
    void timedSyncPortErrorShowsOneBoxAtATime() {
        Rig rig;
        rig.port.failOpen = true;
        rig.prompter.onMessage = [&](const test::RecordingPrompter::Box&) { rig.dlg->OnTimer(1); };
        rig.dlg->OnTimer(1);
        QCOMPARE(rig.prompter.boxes.size(), std::size_t(1));
        QCOMPARE(rig.prompter.boxes[0].icon, Prompter::Icon::Critical);
        QVERIFY(rig.prompter.boxes[0].text.contains("/dev/ttyS0"));
        rig.prompter.onMessage = nullptr;
        rig.dlg->OnSync();  // the manual command still reports
        // The manual Sync is not held back by the timed error and adds a second box.
        QCOMPARE(rig.prompter.boxes.size(), std::size_t(2));
    }

    // onWait runs on every wait. It clicks Cancel once three messages are written and the button
    // is enabled. The message in flight completes and nothing more is sent, so exactly 3 are
    // written.
    void cancelDuringSendStopsAfterTheMessageInFlight() {
        Rig rig;
        const std::string before = rig.settings.read();
        bool modal = false;
        rig.waiter.onWait = [&](int) {
            if (rig.port.written.size() != 3 || !rig.dlg->m_wndProgress->cancelButton()->isEnabled()) return;
            // While the command runs, the progress window is the one taking input.
            modal = QApplication::activeModalWidget() == rig.dlg->m_wndProgress;
            QVERIFY(rig.dlg->m_wndProgress->isVisible());
            QTest::mouseClick(rig.dlg->m_wndProgress->cancelButton(), Qt::LeftButton);
        };
        rig.dlg->OnSend();
        QVERIFY(modal);
        QCOMPARE(rig.port.written.size(), std::size_t(3));
        QCOMPARE(rig.prompter.texts(), QStringList{"Cancelled"});
        QCOMPARE(rig.prompter.boxes[0].caption, QString("Send Clock"));
        QVERIFY(!rig.port.isOpen());
        QVERIFY(!rig.dlg->m_wndProgress->isVisible());
        // A cancelled Send leaves the settings file as it was.
        QCOMPARE(rig.settings.read(), before);

        // The next Send runs in full.
        rig.waiter.onWait = nullptr;
        rig.dlg->OnSend();
        QCOMPARE(rig.prompter.texts(), (QStringList{"Cancelled", "Quorlane Sending Success!"}));
        // The second Send writes all 21 messages, for 3 + 21 in total.
        QCOMPARE(rig.port.written.size(), std::size_t(3 + 21));
    }

    // Escape in the progress window is its Cancel button: the keyboard is
    // there while the command runs, and the key goes where the operator's
    // keys go (the window with the keyboard), not to the widget directly.
    void escapeDuringSendCancelsAsTheButtonDoes() {
        // The main window is shown and made active so that keyboard focus can pass to the progress
        // window while Send runs.
        Rig rig;
        rig.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(rig.dlg.get()));
        const std::string before = rig.settings.read();
        bool hadKeyboard = false;
        rig.waiter.onWait = [&](int) {
            if (rig.port.written.size() != 3 || !rig.dlg->m_wndProgress->cancelButton()->isEnabled()) return;
            // qWaitForWindowActive returns whether the progress window took activation, and with
            // it the keyboard.
            hadKeyboard = QTest::qWaitForWindowActive(rig.dlg->m_wndProgress);
            QWindow* keyboard = QGuiApplication::focusWindow();
            QVERIFY(keyboard);
            QTest::keyClick(keyboard, Qt::Key_Escape);
        };
        rig.dlg->OnSend();
        QVERIFY(hadKeyboard);
        QCOMPARE(rig.port.written.size(), std::size_t(3));
        QCOMPARE(rig.prompter.texts(), QStringList{"Cancelled"});
        QVERIFY(!rig.port.isOpen());
        QVERIFY(!rig.dlg->m_wndProgress->isVisible());
        QCOMPARE(rig.settings.read(), before);
        // Escape ended the command, not the main window, which has the keyboard back.
        QVERIFY(rig.dlg->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(rig.dlg.get()));

        // Other keys cancel nothing.
        rig.prompter.boxes.clear();
        // On every wait, Return and then Space go to whichever window has focus; Send must still
        // finish all 21 messages.
        rig.waiter.onWait = [&](int) {
            if (QWindow* keyboard = QGuiApplication::focusWindow()) {
                QTest::keyClick(keyboard, Qt::Key_Return);
                QTest::keyClick(keyboard, Qt::Key_Space);
            }
        };
        rig.dlg->OnSend();
        QCOMPARE(rig.prompter.texts(), QStringList{"Quorlane Sending Success!"});
        QCOMPARE(rig.port.written.size(), std::size_t(3 + 21));
    }

    // The box keeps its text and caption; which message failed and why is its detail.
    void errorBoxNamesTheFailedMessageInItsDetail() {
        // The scripted port leaves one message unanswered. The box then keeps the general error
        // text, and its detail names the Paris 2008 message and the 500 ms timeout.
        Rig rig;
        rig.port.script = FakePort::ignoring({12});
        rig.dlg->OnSend();
        QCOMPARE(rig.prompter.boxes.size(), std::size_t(1));
        const test::RecordingPrompter::Box& box = rig.prompter.boxes[0];
        QCOMPARE(box.caption, QString("Send Clock"));
        QCOMPARE(box.text, QString("Error occur between sending!"));
        QCOMPARE(box.icon, Prompter::Icon::Information);
        QCOMPARE(box.detail, QString("Send Paris Year 2008: no answer within 500 ms"));
    }

    // The real prompter puts the detail behind the message box's details button.
    void widgetPrompterGivesTheDetailToTheMessageBox() {
        // WidgetPrompter opens a real modal QMessageBox. The zero-delay single shot runs inside
        // the box's own event loop, reads the box, and accepts it so that message returns.
        WidgetPrompter prompter;
        QWidget owner;
        QString text, detail;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            detail = box->detailedText();
            box->accept();
        });
        prompter.message(&owner, "Send Clock", "Error occur between sending!", Prompter::Icon::Information,
                         "Clear Memory: no answer within 500 ms");
        QCOMPARE(text, QString("Error occur between sending!"));
        QCOMPARE(detail, QString("Clear Memory: no answer within 500 ms"));
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            detail = box->detailedText();
            box->accept();
        });
        prompter.message(&owner, "Send Clock", "Quorlane Sending Success!", Prompter::Icon::Information);
        // A message call without a detail leaves detailedText empty.
        QCOMPARE(detail, QString());
    }

    // Cancelling on the first wait ends a timed sync with a "Cancelled" box under the Sync Clock
    // caption, although a successful timed sync shows no box.
    void timedSyncCanBeCancelled() {
        Rig rig;
        rig.waiter.onWait = [&](int) { QTest::mouseClick(rig.dlg->m_wndProgress->cancelButton(), Qt::LeftButton); };
        rig.dlg->OnTimer(1);
        QCOMPARE(rig.prompter.texts(), QStringList{"Cancelled"});
        QCOMPARE(rig.prompter.boxes[0].caption, QString("Sync Clock"));
        QVERIFY(!rig.port.isOpen());
    }

    // The emulator answers 300 ms late, and the click fires 1000 ms into Send. Some messages, but
    // fewer than all 21, reach the device before the cancel takes effect.
    void cancelReachesTheEventLoopTheLinkWaitsIn() {
        // The real port and waiter: the click comes while the link waits for
        // a late answer, and is served there.
        EmulatorOptions slow;
        slow.delayMs = 300;
        PtyRig rig(slow, "[Send]\nDelay=2000\n", EventLoopWaiter::UserInput::Served);
        // The bindings follow PtyRig's member order.
        auto& [device, dir, profile, clock, prompter, port, waiter, dlg] = rig;
        QTimer click;  // scoped to this test
        click.setSingleShot(true);
        // Lambdas reach the rig, not its bindings, which clang 14 cannot capture.
        QObject::connect(&click, &QTimer::timeout,
                         [&] { QTest::mouseClick(rig.dlg.m_wndProgress->cancelButton(), Qt::LeftButton); });
        click.start(1000);
        dlg.OnSend();
        QCOMPARE(prompter.texts(), QStringList{"Cancelled"});
        QVERIFY(device.messages().size() >= 2);
        QVERIFY(device.messages().size() < 21);
        QVERIFY(!port.isOpen());
    }

    void syncWaitsForTheSecondWithTheProgressWindowUp() {
        PtyRig rig;
        auto& [device, dir, profile, clock, prompter, port, waiter, dlg] = rig;
        // While Sync waits for the second, the event loop runs and the
        // progress window is up.
        int seenUp = 0;
        // Every 5 ms the probe counts whether the progress window is visible. The probe can only
        // fire if OnSync lets the event loop run while it waits.
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] { seenUp += rig.dlg.m_wndProgress->isVisible() ? 1 : 0; });
        probe.start(5);
        dlg.OnSync();
        probe.stop();
        QVERIFY(seenUp > 0);
        QCOMPARE(prompter.texts(), QStringList{"Sync Clock Finished!"});
        // QTRY_COMPARE polls until the emulator has recorded the message's arrival time.
        QTRY_COMPARE(device.arrivals().size(), std::size_t(1));
        const std::string message = device.messages()[0];
        // arrivalOffset compares the second the message names with the time it arrived at the
        // device.
        const auto offset = arrivalOffset(message, device.arrivals()[0]);
        QVERIFY2(offset.has_value(), message.c_str());
        // It names the second it arrived at (a wide margin: a busy machine
        // may be late by some milliseconds; the figures are bench_sync's).
        QVERIFY2(std::chrono::abs(*offset) < std::chrono::milliseconds(500), describeArrival(message, device.arrivals()[0]).c_str());
    }

    // A full Send with the real port and the emulator writes 21 messages; the first message and
    // the prefixes of the second and last are checked.
    void sendToTheEmulatorOnAPty() {
        PtyRig rig({}, "[Send]\nDelay=2000\n");
        auto& [device, dir, profile, clock, prompter, port, waiter, dlg] = rig;
        dlg.OnSend();
        QCOMPARE(prompter.texts(), QStringList{"Quorlane Sending Success!"});
        const std::vector<std::string> received = device.messages();
        QCOMPARE(received.size(), std::size_t(21));
        QCOMPARE(received[0], std::string("<ID00><Z*>"));
        QCOMPARE(received[1].substr(0, 11), std::string("<ID00><Z01>"));
        QCOMPARE(received[20].substr(0, 11), std::string("<ID00><Z02>"));
        QVERIFY(!port.isOpen());
        QCOMPARE(device.lineDifferences(), std::vector<std::string>{});
    }
};

// QTEST_MAIN supplies main. Because Q_OBJECT is declared in this .cpp, the moc output for this
// file is included after it.
QTEST_MAIN(TestMainDlgDevice)
#include "test_main_dlg_device.moc"
