// The clock's load state in the main window: the line under the preview (the
// last Send and Sync, or a warning saying what to do), the wall's marks on
// slots the clock does not hold, History..., and what the window records.

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <chrono>

#include "device_fakes.h"
#include "history_dlg.h"
#include "load_state_line.h"
#include "main_dlg_rig.h"
#include "preview_panel.h"
#include "wall_view.h"

using namespace quorlane;
using namespace std::chrono;
using test::FakePort;

namespace {

const std::string kTwoCities =
    "[City]\nName=Paris,Rome\nDisplay=Rome,Paris\n"
    "[Rome]\nAttr=+010000000\n"
    "[Paris]\nAttr=+010010100\n2007=0325010010280200\n";

// The window with a device on its port and its history in memory.
struct Rig : test::MainDlgRig {
    explicit Rig(const std::string& settings = kTwoCities)
        : MainDlgRig(test::MainDlgOptions{.content = settings, .device = true, .showDialogs = false}) {
        // `history` belongs to this derived struct, so it is built after the base rig but before
        // this body runs, and the reference handed to the window is valid here. From then on every
        // record the window makes lands in it, and the tests can also append records as if another
        // program wrote them.
        dlg->useHistory(history);
    }
    test::MemoryHistory history;

    LoadStateLine& line() const { return *dlg->controls().loadState; }
    QString loadText() const { return line().loadLabel()->text(); }
    // The slots the wall marks as not on the clock, by name.
    QStringList marked() const {
        // The preview is refreshed first so the marks reflect the current history and settings,
        // not what the wall showed at its last paint.
        dlg->controls().preview->refresh();
        QStringList names;
        for (const WallSlot& slot : dlg->controls().preview->wall()->slotList())
            if (slot.notHeld) names << slot.name;
        return names;
    }
};

}  // namespace

class TestMainDlgHistory : public QObject {
    Q_OBJECT
private slots:
    void aWholeSendAndASyncAreShownUnderThePreview() {
        Rig w;
        w.dlg->show();
        // A fresh in-memory history has no Send for this clock, so the line starts out as a
        // warning.
        QCOMPARE(w.loadText(), QString("No Send to this clock is recorded here. Send to load the clock."));
        QVERIFY(w.line().warns());
        QVERIFY(w.marked().isEmpty());  // nothing is known of what the clock holds
        // The Sync label stays hidden until a Sync is recorded.
        QVERIFY(!w.line().syncLabel()->isVisible());

        w.dlg->OnSend();
        QCOMPARE(w.loadText(), QString("Loaded 15 Mar 2007 14:05 UTC, 21 of 21 acknowledged"));
        QVERIFY(!w.line().warns());
        // An empty style sheet is the plain look. A warning gets a non-empty one, as checked in
        // the failing cases below.
        QVERIFY(w.line().loadLabel()->styleSheet().isEmpty());
        QVERIFY(w.marked().isEmpty());

        w.dlg->OnSync();
        QVERIFY(w.line().syncLabel()->isVisible());
        QCOMPARE(w.line().syncLabel()->text(), QString("Time set 14:05:09 UTC"));
        QCOMPARE(w.history.records.size(), std::size_t(3));  // the Send's start and end, the Sync
        // Records made by the window's buttons carry the origin "window". The timer's Sync and
        // other programs carry other origins.
        QCOMPARE(QString::fromStdString(w.history.records[0].origin), QString("window"));
    }

    // Another program's Send killed part-way leaves only its start.
    void aSendThatLeftOnlyItsStartDidNotFinish() {
        Rig w;
        w.dlg->show();
        w.dlg->OnSend();
        QVERIFY(!w.line().warns());
        // The newest record is the finished Send's end. A copy is stripped to a bare start from
        // another origin and appended after it, so this clock's history now ends in a start with
        // no end.
        HistoryRecord started = w.history.records.back();
        started.outcome = RecordOutcome::Started;
        started.acknowledged = 0;
        started.digest.clear();
        started.slotDigests.clear();
        started.origin = "command line";
        QVERIFY(w.history.append(started));
        // The line does not watch the history, so it is asked to read it again before the check.
        w.line().refresh();
        QVERIFY(w.line().warns());
        QCOMPARE(w.loadText(), QString("The last Send (started 15 Mar 2007 14:05 UTC) did not finish: it was stopped "
                                       "part-way (killed, crashed or the power failed), and the clock may hold only "
                                       "part of it. Send to load the clock again."));
        // With the last Send unfinished, nothing is known to be held, so every displayed slot is
        // marked.
        QCOMPARE(w.marked(), (QStringList{"Rome", "Paris"}));
        w.dlg->OnSend();
        QVERIFY(!w.line().warns());
    }

    // A Sync that failed after one that set the time: both are said, the failure as a warning.
    void aFailedSyncIsSaidBesideTheTimeSetBefore() {
        Rig w;
        w.dlg->show();
        w.dlg->OnSync();
        QCOMPARE(w.line().syncLabel()->text(), QString("Time set 14:05:09 UTC"));
        QVERIFY(w.line().syncLabel()->styleSheet().isEmpty());
        // `failOpen` makes the fake port refuse to open, so this Sync fails before reaching the
        // clock.
        w.port.failOpen = true;
        w.dlg->OnSync();
        // The failure is added after the last time that was set, rather than replacing it, and the
        // label takes warning styling.
        QCOMPARE(w.line().syncLabel()->text(), QString("Time set 14:05:09 UTC; Last Sync 15 Mar 2007 14:05 UTC failed"));
        QVERIFY(!w.line().syncLabel()->styleSheet().isEmpty());
        w.port.failOpen = false;
        // One Sync that succeeds drops the failure text and the styling again.
        w.dlg->OnSync();
        QCOMPARE(w.line().syncLabel()->text(), QString("Time set 14:05:09 UTC"));
        QVERIFY(w.line().syncLabel()->styleSheet().isEmpty());
    }

    // A Send that could not open the port sent nothing: the clock holds what the last whole Send loaded.
    void aSendThatSentNothingLeavesTheLoadAsItWas() {
        Rig w;
        w.dlg->show();
        w.dlg->OnSend();
        w.port.failOpen = true;
        w.dlg->OnSend();
        // A Send that never opened the port does not count as the last Send. The line still
        // reports the earlier whole one, with no warning and no marks.
        QVERIFY(!w.line().warns());
        QCOMPARE(w.loadText(), QString("Loaded 15 Mar 2007 14:05 UTC, 21 of 21 acknowledged"));
        QVERIFY(w.marked().isEmpty());
        // The record still exists, flagged `nothingSent`, which is what lets the line skip over
        // it.
        QVERIFY(w.history.records.back().nothingSent);
    }

    void aSendThatDidNotFinishWarnsAndMarksWhatTheClockLacks() {
        Rig w;
        w.dlg->show();
        // The third message (Rome's second year) goes unanswered.
        w.port.script = FakePort::ignoring({2});
        w.dlg->OnSend();
        QVERIFY(w.line().warns());
        QCOMPARE(w.loadText(), QString("The last Send (15 Mar 2007 14:05 UTC) failed: Send Rome Year 2008 not "
                                       "acknowledged; 20 of 21 messages were acknowledged. Send to load the clock "
                                       "again."));
        QVERIFY(!w.line().loadLabel()->styleSheet().isEmpty());
        // Only Rome's messages include the unanswered one. Paris's years were all acknowledged, so
        // Paris stays unmarked.
        QCOMPARE(w.marked(), QStringList{"Rome"});
        // Slot 0 is Rome, following the Display order.
        const WallSlot& rome = w.dlg->controls().preview->wall()->slotList().at(0);
        QVERIFY2(rome.text.endsWith("\tnot on the clock"), qPrintable(rome.text));
        QVERIFY(rome.toolTip.contains("Send to load the clock again."));

        // One whole Send afterwards clears both the warning and the mark.
        w.port.script = FakePort::acknowledgeAll();
        w.dlg->OnSend();
        QVERIFY(!w.line().warns());
        QVERIFY(w.marked().isEmpty());
    }

    void datesChangedSinceMarkTheirSlot() {
        Rig w;
        w.dlg->OnSend();
        QVERIFY(!w.line().warns());
        // Another program moves Paris's 2009 dates.
        QVERIFY(w.profile.WriteProfileString("Paris", "2009", "0329010010250200"));
        w.line().refresh();
        QVERIFY(w.line().warns());
        QCOMPARE(w.loadText(), QString("The DST dates, the Display list or a city changed since the last Send. Send "
                                       "to load the clock again."));
        // Only Paris's section differs from what the last Send loaded, so only Paris is marked.
        QCOMPARE(w.marked(), QStringList{"Paris"});
    }

    void aNewYearMarksEverySlot() {
        Rig w;
        w.dlg->OnSend();
        // The new time is one hour into 2008. That year lies inside the loaded 2007 to 2016 span,
        // yet the line still warns, because the year is not the one the load started with.
        w.clock.set(sys_days{2008y / January / 1} + 1h);
        w.line().refresh();
        QCOMPARE(w.loadText(), QString("The clock was loaded with 2007 to 2016; it is 2008 now. Send to load the "
                                       "clock again."));
        QCOMPARE(w.marked(), (QStringList{"Rome", "Paris"}));
    }

    void aCancelledSendWarnsToo() {
        Rig w;
        w.waiter.onWait = [&](int) {
            // The cancel is requested from inside the wait once 4 messages have gone out. The
            // expected text then reports 4 of 21 acknowledged.
            if (w.port.written.size() == 4) w.waiter.requestCancel();
        };
        w.dlg->OnSend();
        QVERIFY(w.loadText().startsWith("The last Send (15 Mar 2007 14:05 UTC) was cancelled; 4 of 21 messages were "
                                        "acknowledged."));
        // A cancelled Send leaves Rome's years partly sent and Paris's unsent, so both slots are
        // marked.
        QCOMPARE(w.marked(), (QStringList{"Rome", "Paris"}));
    }

    void theTimedSyncIsRecordedAsSuch() {
        Rig w;
        w.dlg->OnTimer(1);
        // The timed Sync makes a single record, like a Sync from the button. Unlike a Send, it
        // makes no separate start and end.
        QCOMPARE(w.history.records.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(w.history.records[0].origin), QString("window timer"));
        QCOMPARE(w.history.records[0].command, RecordCommand::Sync);
    }

    void aHistoryThatCannotBeWrittenIsSaidUnderThePreviewNotInABox() {
        Rig w;
        w.dlg->show();
        // Setting `failWith` makes each append to the in-memory history fail with this text.
        w.history.failWith = "/state/history.jsonl: Read-only file system";
        w.dlg->OnSync();
        // The Sync itself still finishes and shows its usual box. The failed history write adds no
        // box of its own.
        QCOMPARE(w.prompter.texts(), QStringList{"Sync Clock Finished!"});
        QVERIFY(w.line().problemLabel()->isVisible());
        QCOMPARE(w.line().problemLabel()->text(),
                 QString("The history could not be written: /state/history.jsonl: Read-only file system"));
        w.history.failWith.clear();
        // Clearing `failWith` lets the next write succeed, and that success hides the problem
        // label.
        w.dlg->OnSync();
        QVERIFY(!w.line().problemLabel()->isVisible());
    }

    void historyListsThisSettingsFilesRecordsNewestFirst() {
        Rig w;
        w.port.script = FakePort::ignoring({2});
        w.dlg->OnSend();
        w.port.script = FakePort::acknowledgeAll();
        w.dlg->OnSync();
        // `records[0]` is the failed Send's start. Its copy is tied to another settings file, so
        // History... must leave it out.
        HistoryRecord elsewhere = w.history.records[0];
        elsewhere.clock.settings = "/elsewhere/Setting.ini";
        QVERIFY(w.history.append(elsewhere));

        int rows = -1;
        QStringList first, second;
        // The step runs when the prompter runs the dialog, so the table is read while the dialog
        // is up.
        w.prompter.steps.push_back([&](QDialog& d) {
            auto& dlg = dynamic_cast<HistoryDlg&>(d);
            QTableWidget* table = dlg.table();
            rows = table->rowCount();
            for (int c = 0; c < table->columnCount(); ++c) {
                first << table->item(0, c)->text();
                second << table->item(1, c)->text();
            }
            return false;
        });
        QTest::mouseClick(w.line().historyButton(), Qt::LeftButton);
        QCOMPARE(w.prompter.dialogsRun, 1);
        // There are four records but two rows. The Send's start and end make one row, and the copy
        // for the other file is not listed.
        QCOMPARE(rows, 2);
        // The columns are time, command, outcome and details. The newest record, the Sync, comes
        // first.
        QCOMPARE(first, (QStringList{"2007-03-15 14:05:09 UTC", "sync", "sent", "set to 14:05:09 UTC; /dev/ttyS0, device 0"}));
        QCOMPARE(second, (QStringList{"2007-03-15 14:05:09 UTC", "send", "failed",
                                      "20 of 21 acknowledged, 2007 to 2016; Send Rome Year 2008 not acknowledged; "
                                      "/dev/ttyS0, device 0"}));
    }

    // History... left open while a timed Sync runs, and while another
    // program records a command: each shows up in it, the record selected
    // staying selected.
    void anOpenHistoryFollowsWhatIsRecordedMeanwhile() {
        Rig w;
        w.dlg->OnSync();
        QList<int> rows;
        QString newest, selected, afterTimer;
        w.prompter.steps.push_back([&](QDialog& d) {
            auto& history = dynamic_cast<HistoryDlg&>(d);
            QTableWidget* table = history.table();
            rows << table->rowCount();
            // Row 0 is the first Sync. The timer's Sync below should push it to row 1 while
            // keeping it selected.
            table->selectRow(0);
            w.dlg->OnTimer(1);  // the sync timer fires while History is open
            rows << table->rowCount();
            afterTimer = table->item(0, 1)->text();
            // The text and the row number are joined so that one comparison checks both the record
            // and where it moved.
            selected = table->item(table->currentRow(), 1)->text() + QString::number(table->currentRow());

            // This record goes straight into the history, not through the window, as another
            // program's would.
            HistoryRecord elsewhere = w.history.records.back();
            elsewhere.command = RecordCommand::Upkeep;
            elsewhere.origin = "command line";
            if (!w.history.append(elsewhere)) return false;
            // It looks again each second.
            for (int waited = 0; table->rowCount() < 3 && waited < 3000; waited += 50) QTest::qWait(50);
            newest = table->item(0, 1)->text();
            rows << table->rowCount();
            return false;
        });
        w.dlg->OnHistory();
        QCOMPARE(rows, (QList<int>{1, 2, 3}));
        QCOMPARE(afterTimer, QString("sync"));
        QCOMPARE(selected, QString("sync1"));  // the first Sync, now below the timer's
        QCOMPARE(newest, QString("upkeep"));
        // Record 0 is the first Sync, record 1 the timer's Sync, and record 2 the appended upkeep.
        QCOMPARE(w.history.records[1].origin, std::string("window timer"));
    }

    void anEmptyHistorySaysSo() {
        Rig w;
        QString note;
        w.prompter.steps.push_back([&](QDialog& d) {
            note = dynamic_cast<HistoryDlg&>(d).noteLabel()->text();
            return false;
        });
        w.dlg->OnHistory();
        // With no records at all, the dialog shows this note instead of rows.
        QCOMPARE(note, QString("No device command is recorded for this settings file yet."));
    }
};

QTEST_MAIN(TestMainDlgHistory)
#include "test_main_dlg_history.moc"
