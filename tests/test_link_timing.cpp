// The link's tuning keys held within bounds, and the longest a message can
// take with them, checked against a worst-case device on a virtual clock.

#include "link_durations.h"
#include "send_with_ack.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <clocale>
#include <regex>

#include "key_help.h"
#include "ms_comm.h"
#include "profile.h"
#include "send_with_ack.h"
#include "serial_fakes.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

// One row: a bounding function, the value as written in the settings, and the value the link
// should use.
struct BoundCase {
    int (*bound)(int);
    int value;
    int used;
};

// The keys' held members are wrapped in plain functions so they fit the same function-pointer
// column as firstByteWaitMs.
int heldRepeat(int value) { return key::kRepeat.held(value); }
int heldDelayMs(int value) { return key::kDelay.held(value); }
int heldCharDelayMs(int value) { return key::kCharDelay.held(value); }

class BoundTable : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundTable, ValueAsTheLinkUsesIt) { EXPECT_EQ(GetParam().bound(GetParam().value), GetParam().used); }

// Repeat 257 gives 1 because only 257 mod 256 counts, and INT_MAX gives 255 because its low eight
// bits are all set. The first-byte wait for Delay 500 is 50 steps less one, 490. For 19 it is one
// step less one, 0. A Delay of 655360 is first held to 60000, giving 59990.
INSTANTIATE_TEST_SUITE_P(
    Keys, BoundTable,
    ::testing::Values(
        // Repeat: negative counts as none, otherwise the low 8 bits.
        BoundCase{heldRepeat, -1, 0}, BoundCase{heldRepeat, -256, 0}, BoundCase{heldRepeat, 0, 0},
        BoundCase{heldRepeat, 5, 5}, BoundCase{heldRepeat, 255, 255}, BoundCase{heldRepeat, 256, 0},
        BoundCase{heldRepeat, 257, 1}, BoundCase{heldRepeat, INT_MAX, 255},
        // Delay: 0 to a minute.
        BoundCase{heldDelayMs, -5, 0}, BoundCase{heldDelayMs, 0, 0}, BoundCase{heldDelayMs, 500, 500},
        BoundCase{heldDelayMs, 60000, 60000}, BoundCase{heldDelayMs, 60001, 60000},
        BoundCase{heldDelayMs, 655360, 60000}, BoundCase{heldDelayMs, INT_MAX, 60000},
        // CharDelay: 0 to 5 s.
        BoundCase{heldCharDelayMs, -1, 0}, BoundCase{heldCharDelayMs, 5000, 5000},
        BoundCase{heldCharDelayMs, 5001, 5000}, BoundCase{heldCharDelayMs, INT_MAX, 5000},
        // The first-byte wait: Delay in 10 ms steps, one step less.
        BoundCase{firstByteWaitMs, 0, 0}, BoundCase{firstByteWaitMs, 19, 0}, BoundCase{firstByteWaitMs, 20, 10},
        BoundCase{firstByteWaitMs, 500, 490}, BoundCase{firstByteWaitMs, 60000, 59990},
        BoundCase{firstByteWaitMs, 655360, 59990}));

// An empty settings file gives the defaults. In the edited one, each key lies outside its bounds,
// CharDelay even beyond the range of int, and each is held to its nearest bound.
TEST(LinkTiming, ReadFromTheSettingsFileWithDefaultsAndBounds) {
    test::TempSettings empty("");
    Profile defaults(empty.path());
    const LinkTiming d = LinkTiming::read(defaults);
    EXPECT_EQ(d.repeat, 0);
    EXPECT_EQ(d.delayMs, 500);
    EXPECT_EQ(d.charDelayMs, 50);

    test::TempSettings edited("[Send]\nRepeat=-3\nDelay=655360\nCharDelay=99999999999999\n");
    Profile profile(edited.path());
    const LinkTiming t = LinkTiming::read(profile);
    EXPECT_EQ(t.repeat, 0);
    EXPECT_EQ(t.delayMs, 60000);
    EXPECT_EQ(t.charDelayMs, 5000);
}

TEST(LinkTiming, LongestMessageIsNeverExceededByAWorstCaseDevice) {
    // A device that chatters without end (every read runs to the collect
    // bound), acknowledges only the last attempt, and never sends the answers
    // owed to the others.
    struct Case {
        const char* send;
        LinkTiming timing;
    };
    // Each case states its timing twice, as settings text and as a LinkTiming, so the expected
    // transmission count and bound do not rest on the reading under test.
    for (const Case& c : {Case{"Repeat=2\nDelay=300\nCharDelay=70\n", {2, 300, 70}},
                          Case{"Repeat=0\nDelay=1000\nCharDelay=1\n", {0, 1000, 1}},
                          Case{"Repeat=1\nDelay=20\nCharDelay=700\n", {1, 20, 700}}}) {
        SCOPED_TRACE(c.send);
        test::TempSettings settings(std::string("[Send]\n") + c.send);
        Profile profile(settings.path());
        test::EventLog events;
        test::LoggingWaiter waiter(events);
        test::LoggingProgress progress(events);
        test::ScriptedPort port(waiter, events);
        // One byte of chatter per millisecond keeps every read busy until its collect bound, and
        // draining takes as long as a 12-byte line at 9600 baud.
        port.chatterPerMs = 1;
        port.drainMs = static_cast<int>(lineTimeMs(12, 9600));
        // Repeat empty replies come first, then one acknowledgement, so only the last of the
        // repeat plus one attempts is answered: with Repeat=2, three transmissions.
        port.replies.assign(static_cast<std::size_t>(c.timing.repeat), std::nullopt);
        port.replies.push_back(test::Reply{0, "<ID01>ACK\r\n"});
        CMSComm comm(port, profile);
        comm.SetPortOpen(true);

        EXPECT_TRUE(SendWithAck(comm, waiter, progress, LinkTiming::read(profile), "<ID01><Z*>\r\n", true));
        EXPECT_EQ(port.transmissions.size(), static_cast<std::size_t>(c.timing.repeat + 1));
        // Besides staying under the bound, the virtual time must reach at least six tenths of it.
        // The check is written as now times 10 against bound times 6 to stay in integers, so a
        // bound grown far too loose also fails.
        const long long bound = longestMessageMs(c.timing, 12, 9600);
        EXPECT_LE(waiter.now, bound);
        EXPECT_GE(waiter.now * 10, bound * 6) << "the bound should be near what such a device costs";
    }
}

TEST(LinkTiming, SendBoundCountsClearMemoryAndTenMessagesPerCity) {
    const LinkTiming t;
    // A Send of two cities is one 12-byte clear-memory message plus ten 49-byte messages per city,
    // twenty in all.
    EXPECT_EQ(longestSendMs(t, 2, 9600), longestMessageMs(t, 12, 9600) + 20 * longestMessageMs(t, 49, 9600));
    EXPECT_EQ(lineTimeMs(49, 9600), 52);
    EXPECT_EQ(lineTimeMs(12, 1200), 100);
}

TEST(LinkTiming, DurationsReadAsPeopleSayThem) {
    // The input is in milliseconds. 2692 ms is 2.7 s. 2667733 ms is about 44.5 minutes, shown as
    // 44 min. 34376562 ms is about 9.55 hours, shown as 9.5 h. A thousand times that is about
    // 397.9 days, shown as 398.
    EXPECT_EQ(formatDuration(2692), "2.7 s");
    EXPECT_EQ(formatDuration(2667733), "44 min");
    EXPECT_EQ(formatDuration(34376562), "9.5 h");
    EXPECT_EQ(formatDuration(34376562000LL), "398 days");
}

// The texts around the numbers are English, so the numbers are too, whatever
// the locale the program was started in (printf would write "2,7 s" in German).
TEST(LinkTiming, DurationsKeepTheirPointInAGermanLocale) {
    // The locale name is copied into a string because the pointer setlocale returns may be
    // overwritten by the next call.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing (scripts/setup.sh makes it)";
    // All three texts are made while the German locale is in force. The locale is put back before
    // any check, so a failing expectation still leaves later tests in the starting locale.
    const std::string shown[] = {formatDuration(2692), formatDuration(34376562), linkTimingNote({}, 9600, 2)};
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(shown[0], "2.7 s");
    EXPECT_EQ(shown[1], "9.5 h");
    // A digit, a comma and a digit anywhere in the note would be a decimal comma.
    EXPECT_FALSE(std::regex_search(shown[2], std::regex("[0-9],[0-9]"))) << shown[2];
}

TEST(LinkTiming, NoteNamesTheKeysBoundsAndTheValuesInForce) {
    // Delay and CharDelay are at their upper bounds, so the note shows the largest values it can
    // hold.
    const std::string note = linkTimingNote({1, 60000, 5000}, 9600, 2);
    EXPECT_NE(note.find("[Send]"), std::string::npos) << note;
    EXPECT_NE(note.find("Repeat 0 to 255"), std::string::npos) << note;
    EXPECT_NE(note.find("Delay 0 to 60000 ms"), std::string::npos) << note;
    EXPECT_NE(note.find("CharDelay 0 to 5000 ms"), std::string::npos) << note;
    EXPECT_NE(note.find("Now: Repeat 1, Delay 60000 ms, CharDelay 5000 ms"), std::string::npos) << note;
    EXPECT_NE(note.find("a Send of the 2 shown cities at most " + formatDuration(longestSendMs({1, 60000, 5000}, 2, 9600))),
              std::string::npos)
        << note;
}

// The keys' bounds and defaults are written once, in their rows: the help of
// send and the README's table are made from them, so they cannot disagree.
TEST(LinkTiming, HelpAndReadmeSayWhatTheRowsHold) {
    const std::string help = sendTimingHelp();
    EXPECT_NE(help.find("    Repeat     retries after the first transmission, 0 to 255 (default 0; a negative value\n"
                        "               counts as 0, above 255 only the low 8 bits count: 256 is 0, 257 is 1)\n"
                        "    Delay      ms to wait for the first reply byte, 0 to 60000 (default 500)\n"
                        "    CharDelay  ms to pause after each read of the reply, 0 to 5000 (default 50)\n"),
              std::string::npos)
        << help;

    std::ifstream readme(QUORLANE_README);
    ASSERT_TRUE(readme) << QUORLANE_README;
    std::string line, table;
    // Lines are skipped up to the table's header row. The table then takes that header and every
    // following line that starts with a bar.
    while (std::getline(readme, line) && line != "| key | meaning | bounds | default |") {
    }
    for (table = line + "\n"; std::getline(readme, line) && line.starts_with("|");) table += line + "\n";
    // The whole table is compared, so a bound or default changed in a row fails here until the
    // README's table is made from the rows again.
    EXPECT_EQ(table, keyTableMarkdown(kLinkTimingKeys))
        << "README.md's table of the link's keys differs from their rows; the table as the rows give it is above";
}

}  // namespace
}  // namespace quorlane
