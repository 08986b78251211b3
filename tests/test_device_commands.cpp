// Send, Sync and the display format against a scripted port on a virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

#include "command_history.h"
#include "fixed_clock.h"
#include "device_commands.h"
#include "load_state.h"
#include "device_fakes.h"
#include "messages.h"
#include "ms_comm.h"
#include "pinned_clock.h"
#include "sync_timing.h"
#include "profile.h"
#include "temp_settings.h"

using namespace quorlane;
using namespace std::chrono;
using test::FakePort;

namespace {

// Two cities whose Display order (Rome, then Paris) differs from the Name order. Rome has only an
// Attr; Paris also has a 2007 entry. It ends inside [Send], so text a test appends to this string
// lands in [Send], as with Repeat, Delay and Com below. With ID=1 every message starts with
// "<ID01>".
const std::string kTwoCities =
    "[City]\nName=Paris,Rome\nDisplay=Rome,Paris\n"
    "[Rome]\nAttr=+010000000\n"
    "[Paris]\nAttr=+010010100\n2007=0325010010280200\n"
    "[Send]\nID=1\n";

// The moment the test clock starts at. The tests below treat it as exactly 14:05:09 UTC, on a
// second boundary, and build other moments as offsets from it.
const SysSeconds kNow = test::kMarch2007;

// One command's whole environment: settings in a temporary directory, the profile on them, a fixed
// clock, a scripted port, a virtual waiter, and recorders for progress, result boxes and history,
// all gathered into the DeviceContext the commands take. Members are built in declaration order,
// and that order is needed: profile uses dir's path, comm, results and ctx hold references to
// earlier members, and ctx must come last.
struct Rig {
    // The writer is a parameter so a test can make storing the settings fail; the other tests keep
    // the atomic writer.
    explicit Rig(const std::string& settings, FileWriter writer = writeFileAtomically)
        : dir(settings), profile(dir.path(), std::move(writer)) {}
    test::TempSettings dir;
    Profile profile;
    FixedClock clock = test::march2007Clock();
    FakePort port;
    CMSComm comm{port, profile};
    test::VirtualWaiter waiter;
    test::RecordingProgress progress;
    test::RecordingResults results{port, progress};
    test::MemoryHistory history;
    DeviceContext ctx{profile, clock, comm, waiter, progress, results, history};

    // The Display list of kTwoCities in its stored order, so Rome fills slot 1 and Paris slot 2.
    std::vector<std::string> display() const { return {"Rome", "Paris"}; }
    // Checks that exactly one box was shown. When none was, it returns an empty string instead of
    // reading front() of an empty vector, so the test reports the failure and goes on.
    std::string onlyBoxText() const {
        EXPECT_EQ(results.shown.size(), 1u);
        return results.shown.empty() ? std::string() : results.shown.front().message.text;
    }
};

// The exact wire output of a two-city send: Clear Memory, then ten years from 2007 for slot 1
// (Rome), then ten for slot 2 (Paris), 21 messages in all. Only Paris's 2007 message carries its
// stored 2007 entry; its later years get a fixed value. Every Paris message carries the 2007 entry
// as its last argument.
std::vector<std::string> twoCityMessages() {
    std::vector<std::string> out{"<ID01><Z*>\r\n"};
    // Rome has no year entries, so both entry arguments are empty.
    for (int k = 0; k < 10; ++k) out.push_back(cityYearMessage(1, 1, 2007 + k, "+010000000", "", ""));
    for (int k = 0; k < 10; ++k)
        out.push_back(cityYearMessage(1, 2, 2007 + k, "+010010100", k == 0 ? "0325010010280200" : "0101000001010000",
                                      "0325010010280200"));
    return out;
}

}  // namespace

// The whole send is one Clear Memory plus ten messages per city, 1 + 10 × 2 = 21.
TEST(SendCities, TwoCitiesGiveTwentyOneMessagesInOrder) {
    Rig rig(kTwoCities);
    EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::Success);

    // Index 11 is the first Paris message: index 0 is Clear Memory and indexes 1 to 10 are Rome's
    // years. The slot number appears there as Z02.
    EXPECT_EQ(rig.port.written, twoCityMessages());
    EXPECT_EQ(rig.port.written[11], "<ID01><Z02>07,+,0100,*, ,0100,03250100,10280100\r\n");
    EXPECT_EQ(rig.port.openedDevice, portDeviceName(rig.profile, 1));
    EXPECT_EQ(rig.port.openedSettings.baud, 9600);
    // sendMessages builds the same list without a port, so what was computed and what went out
    // must agree.
    EXPECT_EQ(sendMessages(rig.profile, rig.clock, rig.display()), rig.port.written);

    // One progress step per message: step 0 is Clear Memory, steps 1 to 10 are Rome and steps 11
    // to 20 are Paris.
    auto steps = rig.progress.steps();
    ASSERT_EQ(steps.size(), 21u);
    EXPECT_EQ(steps[0], "Clear Memory");
    EXPECT_EQ(steps[1], "Send Rome Year 2007");
    EXPECT_EQ(steps[20], "Send Paris Year 2016");

    // The box comes while the port is still open; then the port closes and the window hides.
    ASSERT_EQ(rig.results.shown.size(), 1u);
    const auto& box = rig.results.shown[0];
    EXPECT_EQ(box.message.caption, "Send Clock");
    EXPECT_EQ(box.message.text, "Quorlane Sending Success!");
    EXPECT_FALSE(box.message.error);
    EXPECT_TRUE(box.portOpen);
    EXPECT_TRUE(box.progressShown);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.progress.events.front(), "show");
    EXPECT_EQ(rig.progress.events.back(), "hide");
}

// An empty Display list still clears the clock's memory and counts as a success.
TEST(SendCities, EmptyListSendsOnlyClearMemory) {
    Rig rig(kTwoCities);
    EXPECT_EQ(sendCities(rig.ctx, {}), Outcome::Success);
    EXPECT_EQ(rig.port.written, std::vector<std::string>{"<ID01><Z*>\r\n"});
    EXPECT_EQ(rig.onlyBoxText(), "Quorlane Sending Success!");
}

// Repeat=2 allows two more tries, so Clear Memory is written three times. Since it is never
// answered, no city message follows, and the progress window is hidden again before the command
// returns.
TEST(SendCities, SilentDeviceStopsAfterClearMemoryWithTheErrorBox) {
    Rig rig(kTwoCities + "Repeat=2\n");
    rig.port.script = FakePort::silent();
    EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::NotAcknowledged);
    EXPECT_EQ(rig.port.written, std::vector<std::string>(3, "<ID01><Z*>\r\n"));
    EXPECT_EQ(rig.onlyBoxText(), "Error occur between sending!");
    EXPECT_TRUE(rig.results.shown[0].portOpen);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.progress.shown);
}

// Indexes 1, 10 and 20 are Rome 2007, Rome 2016 and Paris 2016. Unlike an unanswered Clear Memory,
// one unanswered city-year message does not stop the run: all 21 still go out, and the outcome is
// NotAcknowledged.
TEST(SendCities, OneUnansweredMessageStillLetsTheRestGo) {
    for (std::size_t missed : {1u, 10u, 20u}) {
        Rig rig(kTwoCities);
        rig.port.script = FakePort::ignoring({missed});
        EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::NotAcknowledged) << missed;
        EXPECT_EQ(rig.port.written, twoCityMessages()) << missed;
        EXPECT_EQ(rig.onlyBoxText(), "Error occur between sending!");
    }
}

// "Error occur between sending!" keeps its text; behind it, each message that
// went unacknowledged and why, as the progress window showed it.
TEST(SendCities, TheErrorBoxNamesEachUnansweredMessageAndWhy) {
    // send is appended to kTwoCities and so lands in [Send]. detail is the box's expected detail
    // text, empty when every message was answered.
    struct Case {
        const char* name;
        std::string send;  // more of [Send]
        FakePort::Script script;
        std::string detail;
    };
    // Message 1 (Rome 2007) gets an acknowledgement from device 02; every other message is
    // answered with its own echo.
    const FakePort::Script wrongDevice = [](std::size_t i, std::string_view m) {
        return i == 1 ? std::string("<ID02>ACK\r\n") : FakePort::echoAck(m);
    };
    // Default wait 500 ms; Delay=300 replaces it, and Repeat=2 makes three tries. ignoring({12,
    // 3}) misses Paris 2008 (index 12) and Rome 2009 (index 3); the detail lists them in send
    // order, Rome 2009 first, not in the order given.
    const Case cases[] = {
        {"silent", "", FakePort::silent(), "Clear Memory: no answer within 500 ms\nNo city was sent.\n"},
        {"silent, retried", "Repeat=2\nDelay=300\n", FakePort::silent(),
         "Clear Memory: no answer within 300 ms, 3 tries\nNo city was sent.\n"},
        {"one city-year", "", FakePort::ignoring({1}), "Send Rome Year 2007: no answer within 500 ms\n"},
        {"two, in the order sent", "", FakePort::ignoring({12, 3}),
         "Send Rome Year 2009: no answer within 500 ms\nSend Paris Year 2008: no answer within 500 ms\n"},
        {"another device answers", "", wrongDevice, "Send Rome Year 2007: an answer that was not its acknowledgement\n"},
        {"all answered", "", FakePort::ignoring({}), ""},
    };
    for (const Case& c : cases) {
        Rig rig(kTwoCities + c.send);
        rig.port.script = c.script;
        sendCities(rig.ctx, rig.display());
        ASSERT_EQ(rig.results.shown.size(), 1u) << c.name;
        const ResultMessage& box = rig.results.shown[0].message;
        EXPECT_EQ(box.caption, "Send Clock") << c.name;
        // Only the detail changes with the cause: the box text is the fixed error text whenever
        // any detail exists.
        EXPECT_EQ(box.text, c.detail.empty() ? "Quorlane Sending Success!" : "Error occur between sending!") << c.name;
        EXPECT_EQ(box.detail, c.detail) << c.name;
    }

    // The format-set message says the same.
    Rig format("[Display]\nFormat=1\n");
    // Format=1 is stored and 0 is asked for, so a format-set message is sent and, with the silent
    // port, goes unanswered.
    format.port.script = FakePort::silent();
    sendFormatIfChanged(format.ctx, 0);
    ASSERT_EQ(format.results.shown.size(), 1u);
    EXPECT_EQ(format.results.shown[0].message.detail, "Set Format: no answer within 500 ms\n");
}

// What cannot be carried: 100 cities, one more than the 99 slots, and IDs outside 0 to 99. All
// three are refused before the port is opened or progress is shown. The refusal is shown as an
// error box, and sendMessages gives no messages for the same input.
TEST(SendCities, RefusesWhatTheWireCannotCarry) {
    struct Case {
        const char* name;
        std::string settings;
        std::size_t cities;
    };
    for (const Case& c : {Case{"100 cities", kTwoCities, 100}, Case{"ID 100", "[Send]\nID=100\n", 1},
                          Case{"ID -1", "[Send]\nID=-1\n", 1}}) {
        Rig rig(c.settings);
        EXPECT_EQ(sendCities(rig.ctx, std::vector<std::string>(c.cities, "Rome")), Outcome::Refused) << c.name;
        EXPECT_EQ(rig.port.opens, 0) << c.name;
        EXPECT_TRUE(rig.progress.events.empty()) << c.name;
        ASSERT_EQ(rig.results.shown.size(), 1u) << c.name;
        EXPECT_TRUE(rig.results.shown[0].message.error);
        EXPECT_TRUE(sendMessages(rig.profile, rig.clock, std::vector<std::string>(c.cities, "Rome")).empty());
    }
    // 99 cities is the largest send accepted, and its last message names slot Z99.
    Rig ninetyNine(kTwoCities);
    EXPECT_EQ(sendCities(ninetyNine.ctx, std::vector<std::string>(99, "Rome")), Outcome::Success);
    EXPECT_EQ(ninetyNine.port.written.back().substr(0, 11), "<ID01><Z99>");
}

// Com=3 selects port 3, and the error text names that device. The box shows the port as never open
// and the progress window as never shown.
TEST(SendCities, PortThatWillNotOpenIsReportedAfterClosing) {
    Rig rig(kTwoCities + "Com=3\n");
    rig.port.failOpen = true;
    EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::PortFailed);
    EXPECT_TRUE(rig.port.written.empty());
    ASSERT_EQ(rig.results.shown.size(), 1u);
    const auto& box = rig.results.shown[0];
    EXPECT_EQ(box.message.caption, "Send Clock");
    EXPECT_TRUE(box.message.error);
    EXPECT_NE(box.message.text.find(portDeviceName(rig.profile, 3)), std::string::npos) << box.message.text;
    EXPECT_FALSE(box.portOpen);
    EXPECT_FALSE(box.progressShown);
}

TEST(SendCities, RunOverNewYearSendsTheTenYearsOfTheYearItStartedIn) {
    Rig rig(kTwoCities);
    // 23:59:59 local on 31 December 2007; the clock moves with the virtual waits.
    const SysSeconds start = sys_days{2007y / December / 31} + 15h + 59min + 59s;
    // onWait moves the clock by the whole seconds of virtual waiting so far, so the
    // acknowledgement waits of a long send carry it past midnight.
    rig.clock.set(start);
    rig.waiter.onWait = [&](int) { rig.clock.set(start + seconds(rig.waiter.elapsedMs / 1000)); };
    EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::Success);
    // Checks that midnight was crossed, so the identical output below shows that the base year was
    // fixed when the run started.
    ASSERT_GT(rig.clock.localYear(), 2007);  // the run did cross midnight
    // One base year throughout: the same 21 messages as a run on 15 March 2007,
    // the current-year flag of Paris taken from its 2007 entry.
    EXPECT_EQ(rig.port.written, twoCityMessages());
    EXPECT_EQ(rig.progress.steps().back(), "Send Paris Year 2016");
}

// The silent port does not stop a success, because Sync writes one time-set message and reads no
// answer. No box is shown, and the baud comes from [Send].
TEST(SyncClock, SendsTheUtcTimeOnceWithoutReading) {
    Rig rig("[Send]\nBaud=19200\n");
    rig.port.script = FakePort::silent();
    EXPECT_EQ(SyncClock(rig.ctx), Outcome::Success);
    EXPECT_EQ(rig.port.written, std::vector<std::string>{"<T0703154140509>\r\n"});
    EXPECT_EQ(rig.port.openedSettings.baud, 19200);
    EXPECT_EQ(rig.progress.steps(), std::vector<std::string>{"Set Clock"});
    EXPECT_TRUE(rig.results.shown.empty());
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.progress.shown);
}

// Time on the line = bytes × bits per byte ÷ baud, where bits per byte = 1 start + data bits + 1
// if there is parity + stop bits. 18 bytes is the length of a time-set message such as
// "<T0703154140509>\r\n". For example, 8N1 gives 10 bits, so 180 bits ÷ 9600 = 18.75 ms; 7E2 gives
// 11 bits, so 198 ÷ 19200 = 10.3125 ms. A baud of 0 gives 0 rather than a division by zero.
TEST(SyncTiming, TransmissionTimeAtThePortsSpeed) {
    struct Case {
        LineSettings line;
        std::size_t bytes;
        nanoseconds expected;
    };
    const Case cases[] = {
        {{9600, 'N', 8, 1}, 18, 18750us},     // 180 bits
        {{1200, 'N', 8, 1}, 18, 150ms},
        {{115200, 'N', 8, 1}, 18, 1562500ns},
        {{19200, 'E', 7, 2}, 18, 10312500ns}, // 11 bits a byte
        {{9600, 'N', 8, 1}, 0, 0ns},
        {{0, 'N', 8, 1}, 18, 0ns},            // no speed: nothing to allow for
    };
    for (const Case& c : cases) EXPECT_EQ(lineTime(c.line, c.bytes), c.expected) << c.line.baud;
}

// The chosen second s is the first whole second whose write moment, s minus the line time, lies
// strictly after now. At 9600 baud the write moment for 14:05:10 is 14:05:09.98125. So 981249999
// ns past :09 still names :10, while exactly 981250000 ns is too late and names :11.
TEST(SyncTiming, NextSendMomentIsTheNextSecondThatCanBeMet) {
    const SysNanos second = kNow;  // 14:05:09.000
    struct Case {
        nanoseconds after;  // now, past 14:05:09
        seconds named;      // past 14:05:09
    };
    const Case cases[] = {
        {0ns, 1s},            // on a boundary: that second has begun, the next is named
        {400ms, 1s},
        {981249999ns, 1s},    // the last moment to write for 14:05:10 at 9600 baud
        {981250000ns, 2s},    // too late for it
        {999ms, 2s},
    };
    for (const Case& c : cases) {
        const SendMoment m = nextSendMoment(second + c.after, 18750us);
        EXPECT_EQ(m.second, kNow + c.named) << c.after.count();
        EXPECT_EQ(m.writeAt, m.second - 18750us) << c.after.count();
    }
}

TEST(SyncClock, WaitsForTheNextSecondWithThePortOpenAndNamesIt) {
    // The one wait ends at 14:05:10 minus the line time: 18.75 ms at 9600 baud, 150 ms at 1200.
    // The port is already open during that wait and nothing has yet been written.
    for (auto [baud, ahead] : {std::pair{9600, nanoseconds(18750us)}, std::pair{1200, nanoseconds(150ms)}}) {
        Rig rig("[Send]\nBaud=" + std::to_string(baud) + "\n");
        rig.clock.set(kNow + 400ms);
        bool openWhileWaiting = false;
        std::size_t writtenWhileWaiting = 99;
        // Records what the port looked like during the wait, then ends the wait exactly on its
        // deadline.
        rig.waiter.onWaitUntil = [&](SysNanos deadline) {
            openWhileWaiting = rig.port.isOpen();
            writtenWhileWaiting = rig.port.written.size();
            rig.clock.set(deadline);
        };
        EXPECT_EQ(SyncClock(rig.ctx), Outcome::Success);
        ASSERT_EQ(rig.waiter.waitedUntil.size(), 1u) << baud;
        EXPECT_EQ(rig.waiter.waitedUntil[0], kNow + 1s - ahead) << baud;
        EXPECT_TRUE(openWhileWaiting);  // opening the port takes nothing from the timing
        EXPECT_EQ(writtenWhileWaiting, 0u);
        // The bytes are those of the second waited for, exactly as before.
        EXPECT_EQ(rig.port.written, std::vector<std::string>{"<T0703154140510>\r\n"}) << baud;
    }
}

// Each wait ends at its deadline plus the next lateness in the list. at() throws when Sync waits
// more often than the case lists, so any extra wait fails the test. The cases place the tolerance
// for a late wait between 5 ms and 5.1 ms.
TEST(SyncClock, AWaitThatEndsLateWaitsOnceMoreThenNamesTheNearestSecond) {
    struct Case {
        std::vector<nanoseconds> lateness;  // how late each wait ends
        std::size_t waits;
        std::vector<std::string> sent;
        Outcome outcome;
    };
    const Case cases[] = {
        // Within the tolerance: sent at once, naming the second waited for.
        {{5ms}, 1, {"<T0703154140510>\r\n"}, Outcome::Success},
        // Late: the next second is waited for instead.
        {{5100us, 0ns}, 2, {"<T0703154140511>\r\n"}, Outcome::Success},
        {{300ms, 1ms}, 2, {"<T0703154140511>\r\n"}, Outcome::Success},
        // A machine that stalled twice: the second nearest to the arrival is
        // 300 ms off, so it does not count and the next second is sent.
        {{1700ms, 1700ms, 0ns}, 3, {"<T0703154140514>\r\n", "<T0703154140514>\r\n"}, Outcome::Success},
        {{80ms, 300ms, 0ns}, 3, {"<T0703154140511>\r\n", "<T0703154140512>\r\n"}, Outcome::Success},
        // Stalled each time: no message can be said to have set the clock.
        {{1700ms, 1700ms, 1700ms, 1700ms}, 4, {"<T0703154140514>\r\n", "<T0703154140518>\r\n"}, Outcome::PortFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.front());
        Rig rig("");
        rig.clock.set(kNow + 400ms);
        std::size_t wait = 0;
        // Each call uses the next lateness from the case's list.
        rig.waiter.onWaitUntil = [&](SysNanos deadline) { rig.clock.set(deadline + c.lateness.at(wait++)); };
        EXPECT_EQ(SyncClock(rig.ctx), c.outcome);
        EXPECT_EQ(rig.waiter.waitedUntil.size(), c.waits);
        EXPECT_EQ(rig.port.written, c.sent);
        // When Sync waits again, the later wait is for a later second, at least one second after
        // the first.
        if (c.waits >= 2) {
            EXPECT_GE(rig.waiter.waitedUntil[1] - rig.waiter.waitedUntil[0], 1s);
        }
        // Exactly one warning when a second message had to be sent and Sync still succeeded; none
        // when one message sufficed or when it failed.
        EXPECT_EQ(rig.results.warnings.size(), c.sent.size() == 2 && c.outcome == Outcome::Success ? 1u : 0u);
    }
}

// The port holds the message (a stuck line, a server that does not take it):
// it reached the clock seconds after the second it names, so it does not count.
TEST(SyncClock, AMessageThePortHeldDoesNotCountAsSettingTheClock) {
    // held=1 holds only the first time-set message; held=2 holds both, so none arrives in time.
    for (const int held : {1, 2}) {
        SCOPED_TRACE(held);
        Rig rig("");
        rig.clock.set(kNow + 400ms);
        rig.waiter.onWaitUntil = [&](SysNanos deadline) { rig.clock.set(deadline); };
        // Waits made by count of milliseconds, such as the drain wait, also move the clock, so a
        // held message arrives measurably late.
        rig.waiter.onWait = [&](int ms) { rig.clock.advance(milliseconds(ms)); };
        // The first `held` messages stay queued until the drain wait gives them 3 s.
        long long heldUntil = -1;
        // The port is holding while no more than `held` messages have been written. A held message
        // is released once 2000 ms of virtual waiting have passed since the port was first asked.
        // heldUntil is then reset, so the next held message gets its own span.
        rig.port.holding = [&] {
            if (rig.port.written.size() > std::size_t(held)) return false;
            if (heldUntil < 0) heldUntil = rig.waiter.elapsedMs + 2000;
            if (rig.waiter.elapsedMs >= heldUntil) {
                heldUntil = -1;
                return false;
            }
            return true;
        };
        const Outcome outcome = SyncClock(rig.ctx);
        ASSERT_EQ(rig.port.written.size(), 2u);
        ASSERT_EQ(rig.history.records.size(), 1u);
        const HistoryRecord& record = rig.history.records[0];
        if (held == 1) {
            // The next second's message went out at once: the clock is set by it.
            EXPECT_EQ(outcome, Outcome::Success);
            // The history records the second named by the second message, the one that went out at
            // once, as the second that set the clock.
            EXPECT_EQ(rig.port.written[1], timeSetMessage(*record.timeSet));
            ASSERT_EQ(rig.results.warnings.size(), 1u);
            EXPECT_EQ(rig.results.warnings[0].rfind("The time-set message for 14:05:10 UTC arrived 2981 ms late; the "
                                                    "one for ", 0), 0u) << rig.results.warnings[0];
            EXPECT_TRUE(rig.results.shown.empty());
        } else {
            EXPECT_EQ(outcome, Outcome::PortFailed);
            EXPECT_EQ(record.outcome, RecordOutcome::Failed);
            EXPECT_FALSE(record.timeSet);
            ASSERT_EQ(rig.results.shown.size(), 1u);
            // Both messages came late, so the error text lists each with its lateness and says the
            // clock's time is not known.
            const std::string& text = rig.results.shown[0].message.text;
            EXPECT_NE(text.find(": no time-set message reached the clock within 50 ms of its second (for 14:05:10 UTC "
                                "arrived 2981 ms late, for "),
                      std::string::npos) << text;
            EXPECT_NE(text.find("the clock's time is not known to be right"), std::string::npos) << text;
            EXPECT_TRUE(rig.results.shown[0].message.error);
        }
    }
}

// A port that fails to open is shown with the Sync caption, not the Send caption used by the
// commands above.
TEST(SyncClock, PortFailureIsShownWithTheSyncCaption) {
    Rig rig("");
    rig.port.failOpen = true;
    EXPECT_EQ(SyncClock(rig.ctx), Outcome::PortFailed);
    ASSERT_EQ(rig.results.shown.size(), 1u);
    EXPECT_EQ(rig.results.shown[0].message.caption, "Sync Clock");
    EXPECT_TRUE(rig.results.shown[0].message.error);
    EXPECT_FALSE(rig.progress.shown);
}

// The format character is the button index plus one: 1 sends H2, 0 sends H1, and -1 sends H0. ID=7
// gives ID07, and no ID gives ID00. The default 9 passed to GetProfileInt would show if Format had
// not been stored.
TEST(FormatSet, ChangeIsSentAndStoredOnlyWhenAcknowledged) {
    Rig acked("[Send]\nID=7\n");
    EXPECT_EQ(sendFormatIfChanged(acked.ctx, 1), Outcome::Success);
    EXPECT_EQ(acked.port.written, std::vector<std::string>{"<ID07><H2>\r\n"});
    EXPECT_EQ(acked.onlyBoxText(), "Quorlane Setting Success!");
    EXPECT_EQ(acked.results.shown[0].message.caption, "Send Clock");
    EXPECT_TRUE(acked.results.shown[0].portOpen);
    EXPECT_EQ(acked.profile.GetProfileInt("Display", "Format", 9), 1);
    EXPECT_EQ(acked.progress.steps(), std::vector<std::string>{"Set Format"});
    EXPECT_FALSE(acked.port.isOpen());

    Rig silent("[Display]\nFormat=1\n");
    silent.port.script = FakePort::silent();
    EXPECT_EQ(sendFormatIfChanged(silent.ctx, 0), Outcome::NotAcknowledged);
    EXPECT_EQ(silent.port.written, std::vector<std::string>{"<ID00><H1>\r\n"});
    EXPECT_EQ(silent.onlyBoxText(), "Error occur between sending!");
    // The unanswered change leaves the settings file byte for byte as it was.
    EXPECT_EQ(silent.dir.read(), "[Display]\nFormat=1\n");
}

TEST(FormatSet, AcknowledgedButNotStoredIsReported) {
    // A writer that always fails with the writer's usual message form, path then reason.
    Rig rig("[Display]\nFormat=0\n", [](const std::filesystem::path& path, const std::string&) {
        return WriteResult{path.string() + ": No space left on device"};
    });
    EXPECT_EQ(sendFormatIfChanged(rig.ctx, 1), Outcome::NotStored);
    // Two boxes: the device's success first, then an error naming the storage failure. The file
    // keeps the old format, and the outcome is NotStored.
    ASSERT_EQ(rig.results.shown.size(), 2u);
    EXPECT_EQ(rig.results.shown[0].message.text, "Quorlane Setting Success!");
    EXPECT_TRUE(rig.results.shown[1].message.error);
    EXPECT_NE(rig.results.shown[1].message.text.find("No space left on device"), std::string::npos);
    EXPECT_EQ(rig.dir.read(), "[Display]\nFormat=0\n");
    EXPECT_FALSE(rig.port.isOpen());
}

TEST(FormatSet, UnchangedFormatSendsNothing) {
    // No Format key counts as format 0. The key written in lower case is still read as Format 1,
    // so neither case sends anything.
    for (auto [settings, format] : {std::pair<std::string, int>{"", 0}, {"[Display]\nformat=1\n", 1}}) {
        Rig rig(settings);
        EXPECT_EQ(sendFormatIfChanged(rig.ctx, format), Outcome::Unchanged);
        EXPECT_EQ(rig.port.opens, 0);
        EXPECT_TRUE(rig.results.shown.empty());
        EXPECT_TRUE(rig.progress.events.empty());
    }
}

// -1, neither button, is stored as -1 and sent as character 0.
TEST(FormatSet, NeitherButtonSendsFormatCharacterZeroAndStoresMinusOne) {
    Rig rig("[Display]\nFormat=5\n[Send]\nID=1\n");
    EXPECT_EQ(sendFormatIfChanged(rig.ctx, -1), Outcome::Success);
    EXPECT_EQ(rig.port.written, std::vector<std::string>{"<ID01><H0>\r\n"});
    EXPECT_EQ(rig.profile.GetProfileInt("Display", "Format", 9), -1);
}

// Cancel requested before the command starts. Nothing is opened, the box says Cancelled without
// being an error, and the request is cleared afterwards.
TEST(Cancel, BeforeThePortOpensNothingIsSent) {
    Rig rig(kTwoCities);
    rig.waiter.requestCancel();
    EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::Cancelled);
    EXPECT_EQ(rig.port.opens, 0);
    EXPECT_TRUE(rig.port.written.empty());
    ASSERT_EQ(rig.results.shown.size(), 1u);
    EXPECT_EQ(rig.results.shown[0].message.caption, "Send Clock");
    EXPECT_EQ(rig.results.shown[0].message.text, "Cancelled");
    EXPECT_FALSE(rig.results.shown[0].message.error);
    EXPECT_FALSE(rig.results.shown[0].progressShown);
    EXPECT_FALSE(rig.waiter.cancelRequested());  // the next command starts afresh
}

TEST(Cancel, SendStopsAfterTheMessageInFlightAndSaysSoWithThePortClosed) {
    for (std::size_t inFlight : {1u, 5u, 21u}) {
        Rig rig(kTwoCities);
        // The cancel comes during the wait for the answer to the inFlight-th message. That message
        // was already written, and nothing after it is. With 21, the cancel comes on the last
        // message and still gives Cancelled.
        rig.waiter.onWait = [&](int) {
            if (rig.port.written.size() == inFlight) rig.waiter.requestCancel();
        };
        EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::Cancelled) << inFlight;
        const std::vector<std::string> all = twoCityMessages();
        EXPECT_EQ(rig.port.written, std::vector<std::string>(all.begin(), all.begin() + long(inFlight))) << inFlight;
        ASSERT_EQ(rig.results.shown.size(), 1u) << inFlight;
        EXPECT_EQ(rig.results.shown[0].message.text, "Cancelled");
        EXPECT_FALSE(rig.results.shown[0].portOpen);
        EXPECT_FALSE(rig.results.shown[0].progressShown);
        EXPECT_FALSE(rig.port.isOpen());
        EXPECT_FALSE(rig.waiter.cancelRequested());
    }
}

// Repeat=5 would normally retry the silent Clear Memory, but the cancel made during the first wait
// stops any retry.
TEST(Cancel, UnansweredMessageIsNotRepeatedOnceCancelled) {
    Rig rig(kTwoCities + "Repeat=5\n");
    rig.port.script = FakePort::silent();
    rig.waiter.onWait = [&](int) { rig.waiter.requestCancel(); };
    EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::Cancelled);
    EXPECT_EQ(rig.port.written, std::vector<std::string>{"<ID01><Z*>\r\n"});
}

// The format message is written and acknowledged, but because cancel came during its wait, the new
// format is not stored.
TEST(Cancel, AcknowledgedFormatIsNotStoredOnceCancelled) {
    Rig rig("[Display]\nFormat=0\n");
    rig.waiter.onWait = [&](int) { rig.waiter.requestCancel(); };
    EXPECT_EQ(sendFormatIfChanged(rig.ctx, 1), Outcome::Cancelled);
    EXPECT_EQ(rig.port.written, std::vector<std::string>{"<ID00><H2>\r\n"});
    ASSERT_EQ(rig.results.shown.size(), 1u);
    EXPECT_EQ(rig.results.shown[0].message.text, "Cancelled");
    EXPECT_EQ(rig.dir.read(), "[Display]\nFormat=0\n");
}

TEST(Cancel, SyncSaysCancelledWithItsCaption) {
    Rig before("");
    before.waiter.requestCancel();
    EXPECT_EQ(SyncClock(before.ctx), Outcome::Cancelled);
    EXPECT_TRUE(before.port.written.empty());
    ASSERT_EQ(before.results.shown.size(), 1u);
    EXPECT_EQ(before.results.shown[0].message.caption, "Sync Clock");
    EXPECT_EQ(before.results.shown[0].message.text, "Cancelled");

    // Cancelled while it waits for the second: nothing is sent.
    Rig waiting("");
    // The cancel comes while Sync waits for its second, before any byte is written; the port ends
    // closed.
    waiting.waiter.onWaitUntil = [&](SysNanos) { waiting.waiter.requestCancel(); };
    EXPECT_EQ(SyncClock(waiting.ctx), Outcome::Cancelled);
    EXPECT_TRUE(waiting.port.written.empty());
    EXPECT_FALSE(waiting.port.isOpen());

    // Cancelled once the message is on its way: it goes out whole.
    Rig during("");
    // The second is reached on time; the cancel then comes in the wait after the write, so the
    // message has gone out whole.
    during.waiter.onWaitUntil = [&](SysNanos deadline) { during.clock.set(deadline); };
    during.waiter.onWait = [&](int) { during.waiter.requestCancel(); };
    EXPECT_EQ(SyncClock(during.ctx), Outcome::Cancelled);
    EXPECT_EQ(during.port.written, std::vector<std::string>{"<T0703154140510>\r\n"});
    EXPECT_FALSE(during.port.isOpen());
}

// --- The record each command leaves in the history.

namespace {

// The record a command leaves at its end; a Send that reached the line
// left the record of its start before it, and nothing else is recorded.
const HistoryRecord& onlyRecord(const Rig& rig) {
    // A static empty record, so the caller gets a valid reference even when nothing was recorded.
    static const HistoryRecord none;
    const std::vector<HistoryRecord>& records = rig.history.records;
    if (records.empty()) {
        ADD_FAILURE() << "nothing was recorded";
        return none;
    }
    const HistoryRecord& end = records.back();
    EXPECT_NE(end.outcome, RecordOutcome::Started);
    // Only a Send that put bytes on the line leaves a Started record before its end record. Every
    // other command or outcome leaves exactly one record.
    const bool started = end.command == RecordCommand::Send && !end.nothingSent;
    EXPECT_EQ(records.size(), started ? 2u : 1u);
    // The Started record must describe the same clock, message count and first year as the end
    // record, with nothing acknowledged and no digest yet.
    if (started && records.size() == 2) {
        const HistoryRecord& start = records.front();
        EXPECT_EQ(start.command, RecordCommand::Send);
        EXPECT_EQ(start.outcome, RecordOutcome::Started);
        EXPECT_EQ(start.clock, end.clock);
        EXPECT_EQ(start.messages, end.messages);
        EXPECT_EQ(start.firstYear, end.firstYear);
        EXPECT_EQ(start.acknowledged, 0);
        EXPECT_EQ(start.digest, "");
        EXPECT_LE(start.time, end.time);
    }
    return end;
}

}  // namespace

TEST(History, AWholeSendRecordsWhatItLoaded) {
    Rig rig(kTwoCities);
    // The origin set on the context is recorded as the string "window".
    rig.ctx.origin = kFromWindow;
    ASSERT_EQ(sendCities(rig.ctx, rig.display()), Outcome::Success);
    const HistoryRecord& r = onlyRecord(rig);
    EXPECT_EQ(r.command, RecordCommand::Send);
    EXPECT_EQ(r.outcome, RecordOutcome::Acknowledged);
    EXPECT_EQ(r.why, "");
    EXPECT_EQ(r.acknowledged, 21);
    EXPECT_EQ(r.messages, 21);
    EXPECT_TRUE(r.completeSend());
    EXPECT_EQ(r.digest, messagesDigest(twoCityMessages()));
    EXPECT_EQ(r.digest, messagesDigest(sendMessages(rig.profile, rig.clock, rig.display())));
    EXPECT_EQ(r.firstYear, 2007);
    // Each slot whole, with its own ten messages.
    const std::vector<std::string> all = twoCityMessages();
    std::string rome, paris;
    // Indexes 1 to 10 are Rome's ten messages and 11 to 20 Paris's; each slot digest covers its
    // ten messages joined together.
    for (int k = 0; k < 10; ++k) rome += all[std::size_t(1 + k)], paris += all[std::size_t(11 + k)];
    EXPECT_EQ(r.slotDigests, (std::vector<std::string>{slotDigest(rome), slotDigest(paris)}));
    EXPECT_EQ(r.time, kNow);
    EXPECT_EQ(r.origin, "window");
    // The clock is identified by the canonical settings path, the port device and the device ID,
    // and it must match clockKeyOf of the same profile.
    EXPECT_EQ(r.clock.settings, std::filesystem::weakly_canonical(rig.dir.path()).string());
    EXPECT_EQ(r.clock.port, portDeviceName(rig.profile, 1));
    EXPECT_EQ(r.clock.device, 1);
    EXPECT_EQ(r.clock, clockKeyOf(rig.profile));
    // The host clock state is recorded as "unknown" with this clock, whereas the Sync history test
    // below sets it to Synchronised.
    EXPECT_EQ(r.hostClock, "unknown");
    EXPECT_FALSE(r.tzdata.empty());
    EXPECT_TRUE(rig.results.warnings.empty());
}

TEST(History, ASendRecordsItsStartBeforeItsFirstMessage) {
    // What had gone out when each record was written.
    struct WatchingLog final : HistoryLog {
        // A history log that notes, for each record appended, its outcome and how many messages
        // the port had written by then.
        explicit WatchingLog(const FakePort& port) : port(port) {}
        const FakePort& port;
        std::vector<std::pair<RecordOutcome, std::size_t>> seen;
        WriteResult append(const HistoryRecord& r) override {
            seen.emplace_back(r.outcome, port.written.size());
            return {};
        }
        HistoryRead read() const override { return {}; }
    };
    Rig rig(kTwoCities);
    WatchingLog log(rig.port);
    DeviceContext watched{rig.profile, rig.clock, rig.comm, rig.waiter, rig.progress, rig.results, log};
    ASSERT_EQ(sendCities(watched, rig.display()), Outcome::Success);
    // The Started record was appended before the first byte went out, and the end record after all
    // 21.
    EXPECT_EQ(log.seen, (std::vector<std::pair<RecordOutcome, std::size_t>>{{RecordOutcome::Started, 0},
                                                                             {RecordOutcome::Acknowledged, 21}}));
}

TEST(History, ASendThatFallsShortSaysWhichMessageAndWhy) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> arrange;
        std::size_t cities;
        RecordOutcome outcome;
        int acknowledged;
        std::string why;
        // whole has one entry per slot that has a digest. A slot without a digest was not taken
        // whole, and a shorter vector means later slots were never reached.
        std::vector<bool> whole;  // the slots the clock took whole
        bool reachedLine;         // any byte was written
    };
    // Acknowledged counts come from 21 messages: one missed gives 20, two missed give 19. A cancel
    // during message 5's wait still counts those 5. The refused case records 1 + 10 × 100 = 1001
    // messages and a reason that tells the user what to do.
    const Case cases[] = {
        {"one unanswered", [](Rig& r) { r.port.script = FakePort::ignoring({1}); }, 2, RecordOutcome::Failed, 20,
         "Send Rome Year 2007 not acknowledged", {false, true}, true},
        {"two unanswered", [](Rig& r) { r.port.script = FakePort::ignoring({12, 3}); }, 2, RecordOutcome::Failed, 19,
         "2 not acknowledged, the first: Send Rome Year 2009", {false, false}, true},
        {"silent", [](Rig& r) { r.port.script = FakePort::silent(); }, 2, RecordOutcome::Failed, 0,
         "Clear Memory not acknowledged; no city was sent", {}, true},
        {"port", [](Rig& r) { r.port.failOpen = true; }, 2, RecordOutcome::Failed, 0,
         portDeviceName(Profile("unused"), 1) + ": no such device", {}, false},
        {"cancelled", [](Rig& r) { r.waiter.onWait = [&r](int) { if (r.port.written.size() == 5) r.waiter.requestCancel(); }; },
         2, RecordOutcome::Cancelled, 5, "cancelled at Send Rome Year 2010", {false}, true},
        {"cancelled at once", [](Rig& r) { r.waiter.requestCancel(); }, 2, RecordOutcome::Cancelled, 0,
         "cancelled before anything was sent", {}, false},
        {"refused", [](Rig&) {}, 100, RecordOutcome::Failed, 0,
         "The Display list holds 100 cities, but the clock has room for 99. Remove some from the Display list and "
         "send again.", {}, false},
    };
    for (const Case& c : cases) {
        Rig rig(kTwoCities);
        c.arrange(rig);
        SCOPED_TRACE(c.name);
        std::vector<std::string> display = rig.display();
        // Only the 100-city case grows the list, padding it with "Rome"; the other cases keep the
        // two cities.
        display.resize(c.cities, "Rome");
        sendCities(rig.ctx, display);
        const HistoryRecord& r = onlyRecord(rig);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.acknowledged, c.acknowledged) << c.name;
        EXPECT_EQ(r.messages, int(1 + 10 * c.cities)) << c.name;
        EXPECT_EQ(r.why, c.why) << c.name;
        EXPECT_EQ(r.nothingSent, !c.reachedLine) << c.name;
        EXPECT_FALSE(r.completeSend()) << c.name;
        std::vector<bool> whole;
        for (const std::string& slot : r.slotDigests) whole.push_back(!slot.empty());
        EXPECT_EQ(whole, c.whole) << c.name;
        // The digest is of what went out, each message once.
        std::string written;
        std::set<std::string> seen;
        for (const std::string& m : rig.port.written)
            if (seen.insert(m).second) written += m;
        EXPECT_EQ(r.digest, written.empty() ? "" : bytesDigest(written)) << c.name;
    }
}

TEST(History, SyncRecordsTheSecondItSet) {
    Rig rig("");
    rig.clock.set(kNow + 400ms);
    rig.waiter.onWaitUntil = [&](SysNanos deadline) { rig.clock.set(deadline); };
    // The host clock is synchronised with 8 ms maximum error; both values are copied into the
    // record.
    rig.clock.setHostClockState({HostClockState::Sync::Synchronised, 8ms});
    ASSERT_EQ(SyncClock(rig.ctx), Outcome::Success);
    const HistoryRecord& r = onlyRecord(rig);
    EXPECT_EQ(r.command, RecordCommand::Sync);
    EXPECT_EQ(r.outcome, RecordOutcome::Sent);
    EXPECT_EQ(r.timeSet, kNow + 1s);
    EXPECT_EQ(r.messages, 1);
    EXPECT_EQ(r.digest, bytesDigest("<T0703154140510>\r\n"));
    EXPECT_EQ(r.hostClock, "synchronised");
    EXPECT_EQ(r.hostClockMaxError, microseconds(8000));

    // A port that will not open leaves a Failed record with no second set and nothing sent.
    Rig failing("");
    failing.port.failOpen = true;
    SyncClock(failing.ctx);
    EXPECT_EQ(onlyRecord(failing).outcome, RecordOutcome::Failed);
    EXPECT_FALSE(onlyRecord(failing).timeSet);
    EXPECT_TRUE(onlyRecord(failing).nothingSent);
    EXPECT_FALSE(onlyRecord(rig).nothingSent);
}

TEST(History, FormatChangesAreRecordedAndAnUnchangedFormatIsNot) {
    Rig acked("[Send]\nID=7\n");
    sendFormatIfChanged(acked.ctx, 1);
    EXPECT_EQ(onlyRecord(acked).command, RecordCommand::Format);
    EXPECT_EQ(onlyRecord(acked).outcome, RecordOutcome::Acknowledged);
    EXPECT_EQ(onlyRecord(acked).acknowledged, 1);
    EXPECT_EQ(onlyRecord(acked).clock.device, 7);

    Rig silent("");
    silent.port.script = FakePort::silent();
    sendFormatIfChanged(silent.ctx, 1);
    EXPECT_EQ(onlyRecord(silent).outcome, RecordOutcome::Failed);
    EXPECT_EQ(onlyRecord(silent).why, "Set Format not acknowledged");

    // Asking for the format already stored records nothing.
    Rig same("[Display]\nFormat=1\n");
    sendFormatIfChanged(same.ctx, 1);
    EXPECT_TRUE(same.history.records.empty());
}

TEST(History, AHistoryThatCannotBeWrittenIsAWarningNotAFailure) {
    Rig rig(kTwoCities);
    // Every history append fails with this text. The command still succeeds, and the failure
    // appears as one warning.
    rig.history.failWith = "/state/history.jsonl: Read-only file system";
    EXPECT_EQ(sendCities(rig.ctx, rig.display()), Outcome::Success);
    EXPECT_EQ(rig.onlyBoxText(), "Quorlane Sending Success!");
    EXPECT_EQ(rig.results.warnings,
              std::vector<std::string>{"The history could not be written: /state/history.jsonl: Read-only file system"});
}

// --- Leap seconds: Sync never names a second that does not exist.

namespace {

// The kernel's clock around a leap second at the midnight `m`: an inserted one
// reads 23:59:59 twice (the second time in the leap second, state
// InProgress); a deleted one goes from 23:59:58 straight to 00:00:00. `real`
// counts true elapsed time, equal to the clock's reading before the leap.
class LeapClock final : public Clock {
public:
    // read() maps true time to the clock's reading. If inserted, readings from midnight on lag
    // true time by 1 s, so the true second [m, m+1s) reads 23:59:59 again; for example, m + 300 ms
    // reads m - 700 ms. If deleted, readings from m - 1s on lead by 1 s, so 23:59:59 is never
    // read.
    LeapClock(SysSeconds midnight, bool inserted, SysNanos real) : m_m(midnight), m_inserted(inserted), m_real(real) {}
    SysNanos read(SysNanos real) const {
        if (m_inserted) return real < m_m ? real : real - 1s;
        return real < m_m - 1s ? real : real + 1s;
    }
    // nowUtc truncates the same reading to whole seconds.
    SysSeconds nowUtc() const override { return floor<seconds>(nowUtcPrecise()); }
    SysNanos nowUtcPrecise() const override { return read(m_real); }
    // Local time equals UTC on this clock.
    LocalSeconds toLocal(SysSeconds utc) const override { return LocalSeconds{utc.time_since_epoch()}; }
    // A leap is announced only until it happens: InsertAtMidnight or DeleteAtMidnight before it,
    // InProgress during an inserted second, and nothing after.
    HostClockState hostClockState() const override {
        HostClockState state{HostClockState::Sync::Synchronised, 1ms};
        if (m_inserted && m_real < m_m) state.leap = HostClockState::Leap::InsertAtMidnight;
        else if (m_inserted && m_real < m_m + 1s) state.leap = HostClockState::Leap::InProgress;
        else if (!m_inserted && m_real < m_m - 1s) state.leap = HostClockState::Leap::DeleteAtMidnight;
        return state;
    }
    // As the waiter does: until the clock reads `deadline`, or the time asked
    // for at the start has passed (a clock stepped back does not stretch it).
    void waitFor(SysNanos deadline) {
        // The budget is measured in readings at the start, so a clock that is stepped back cannot
        // make the wait longer than asked.
        const nanoseconds budget = deadline - nowUtcPrecise();
        if (budget <= 0ns) return;
        // The first true time at which the clock reads `deadline` or later.
        SysNanos first;
        // If inserted, a deadline before midnight is met at that true time only while true time is
        // still before midnight; otherwise readings lag by 1 s. If deleted, the reading jumps at m
        // - 1s, so a deadline at or after that point is met at deadline - 1s, but not before m -
        // 1s. For example, deadline m - 500 ms gives m - 1s.
        if (m_inserted) first = (m_real < m_m && deadline < m_m) ? deadline : deadline + 1s;
        else first = deadline < m_m - 1s ? deadline : std::max<SysNanos>(m_m - 1s, deadline - 1s);
        // True time never goes backwards, and it advances by no more than the budget.
        m_real = std::min(std::max(first, m_real), m_real + budget);
    }
    SysNanos real() const { return m_real; }

private:
    SysSeconds m_m;
    bool m_inserted;
    SysNanos m_real;
};

}  // namespace

TEST(SyncClock, ALeapSecondIsWaitedOutAndNeverNamed) {
    // 1 January 2017 began after an inserted leap second.
    const SysSeconds midnight = sys_days{2017y / January / 1};
    const nanoseconds ahead = 18750us;  // the time-set message at 9600 baud
    struct Case {
        const char* what;
        bool inserted;
        nanoseconds start;  // true time from midnight
        seconds named;      // from midnight, as the clock counts
        std::size_t waits;
    };
    const Case cases[] = {
        {"inserted: sent before it would arrive in 23:59:60", true, -600ms, 1s, 3},
        {"inserted: started during the leap second", true, 300ms, 1s, 2},
        {"inserted: a second earlier is not touched", true, -1600ms, -1s, 1},
        {"deleted: 23:59:59 is never named", false, -1600ms, 1s, 2},
        {"deleted: a second earlier is not touched", false, -2600ms, -2s, 1},
    };
    for (const Case& c : cases) {
        Rig rig("");
        // Each case starts the leap clock at its true time and gives it to its own context,
        // replacing the rig's fixed clock.
        LeapClock clock(midnight, c.inserted, midnight + c.start);
        DeviceContext ctx{rig.profile, clock, rig.comm, rig.waiter, rig.progress, rig.results, rig.history};
        SysNanos arrival{};
        // The wait moves the leap clock's true time forward.
        rig.waiter.onWaitUntil = [&](SysNanos deadline) { clock.waitFor(deadline); };
        // The port records the true time the message arrives, its write time plus its line time,
        // and answers nothing.
        rig.port.script = [&](std::size_t, std::string_view) {
            arrival = clock.real() + ahead;
            return std::string();
        };
        ASSERT_EQ(SyncClock(ctx), Outcome::Success) << c.what;
        EXPECT_EQ(rig.waiter.waitedUntil.size(), c.waits) << c.what;
        EXPECT_EQ(rig.port.written, std::vector<std::string>{timeSetMessage(midnight + c.named)}) << c.what;
        // The clock is set right: the second it was given is the one that
        // begins as the message arrives.
        EXPECT_EQ(clock.read(arrival), midnight + c.named) << c.what;
        if (c.inserted) {
            // With an inserted leap the message never arrives within the repeated 23:59:59.
            EXPECT_FALSE(arrival > midnight && arrival < midnight + 1s) << c.what;
        }
    }
    // Without a leap second midnight is named as any other second.
    Rig plain("");
    // Without a leap state, starting 600 ms before midnight names midnight itself.
    plain.clock.set(midnight - 600ms);
    plain.waiter.onWaitUntil = [&](SysNanos deadline) { plain.clock.set(deadline); };
    plain.clock.setHostClockState({HostClockState::Sync::Synchronised, 1ms});
    ASSERT_EQ(SyncClock(plain.ctx), Outcome::Success);
    EXPECT_EQ(plain.port.written, std::vector<std::string>{timeSetMessage(midnight)});
}

// A leap state that never clears holds Sync for kLeapWaits waits; the next wait ends it and one
// message is sent.
TEST(SyncClock, AClockThatAlwaysReportsALeapSecondDoesNotHoldSyncForEver) {
    Rig rig("");
    HostClockState state;
    state.leap = HostClockState::Leap::InProgress;
    rig.clock.setHostClockState(state);
    rig.clock.set(kNow + 400ms);
    rig.waiter.onWaitUntil = [&](SysNanos deadline) { rig.clock.set(deadline); };
    ASSERT_EQ(SyncClock(rig.ctx), Outcome::Success);
    EXPECT_EQ(rig.waiter.waitedUntil.size(), std::size_t(kLeapWaits + 1));
    EXPECT_EQ(rig.port.written.size(), 1u);
}
