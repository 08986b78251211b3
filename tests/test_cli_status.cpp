// status on the command line, in-process on a pinned clock with a scripted
// device: the monitoring plugin's state and first line after upkeep, a
// change, a failed Send and no Sync; the thresholds; a history or settings
// file that cannot be read; the JSON and Prometheus reports, the latter
// checked by Prometheus's own promtool.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli.h"
#include "cli_run.h"
#include "cli_status.h"
#include "device_fakes.h"
#include "fixed_clock.h"
#include "pinned_clock.h"
#include "temp_settings.h"

using namespace quorlane;
using namespace std::chrono;
using test::CliRun;
using test::FakePort;

namespace {

// Two cities with only Paris on the Display list; CriticalWhenTheClockDoesNotHoldWhatSendWouldSend
// replaces the exact 13 characters "Display=Paris" found here, so that text must stay as it is.
const std::string kParis =
    "[City]\nName=Paris,Rome\nDisplay=Paris\n"
    "[Paris]\nAttr=+010010100\nRule=14002010040090200\n2007=0325010010280200\n"
    "[Rome]\nAttr=+010000000\n"
    "[Send]\nID=1\n";

// Forwards every SerialPort call to the rig's FakePort, so each port the command line makes works
// on the same scripted device and its state carries from one run to the next.
class PortOnto final : public SerialPort {
public:
    explicit PortOnto(FakePort& device) : m_device(device) {}
    void open(const std::string& device, const LineSettings& settings) override { m_device.open(device, settings); }
    void close() override { m_device.close(); }
    bool isOpen() const override { return m_device.isOpen(); }
    void discardOutput() override { m_device.discardOutput(); }
    void writeAll(std::string_view bytes) override { m_device.writeAll(bytes); }
    std::size_t bytesToWrite() override { return m_device.bytesToWrite(); }
    std::size_t bytesAvailable() override { return m_device.bytesAvailable(); }
    std::string readAll() override { return m_device.readAll(); }

private:
    // A reference: the FakePort, owned by the Rig, must outlive every port made from it.
    FakePort& m_device;
};

// One test's world: a temporary settings folder, a pinned clock, a scripted device and a virtual
// waiter. Only the files, the device and the clock carry over between cli() calls, because each
// call gets fresh output streams.
struct Rig {
    explicit Rig(const std::string& settings = kParis) : dir(settings) {}
    test::TempSettings dir;
    // Shared by every run, so advancing it moves the "now" of each later status.
    FixedClock clock = test::march2007Clock();
    FakePort device;
    test::VirtualWaiter waiter;
    // Declared after dir, so dir is already built when this path is made from dir.dir();
    // reordering the members would read an unbuilt dir.
    std::filesystem::path history = dir.dir() / "state" / "history.jsonl";

    // Runs the command line in-process and returns its exit status and everything it wrote to
    // stdout and stderr.
    CliRun cli(std::vector<std::string> args) {
        std::ostringstream out, err;
        // The factory wraps the one FakePort each time, so a port opened by a later command sees
        // what an earlier one left.
        CliEnv env{out, err, SettingsPlaces{dir.dir(), dir.path()}, clock,
                   [this] { return std::make_unique<PortOnto>(device); }, waiter};
        // Set outright so a test can find the history file and put something unreadable at its
        // path.
        env.historyFile = history;
        CliRun run;
        run.status = runCli(args, env);
        run.out = out.str();
        run.err = err.str();
        return run;
    }
};

// With no newline, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Days from the pinned clock's local date to the end of 2016, the last of the ten years sent in 2007.
const int kDstDays = int((local_days{2017y / January / 1} - floor<days>(test::march2007Clock().nowLocal())).count());

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Saves any earlier value before overwriting it, so the destructor can put it back.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Restores the saved value, or unsets the variable if it was not set before.
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the one use here passes a
    // string literal.
    const char* m_name;
    // Empty means the variable was unset when the scope began.
    std::optional<std::string> m_old;
};

}  // namespace

TEST(Status, OkAfterUpkeepSentAndSynced) {
    Rig rig;
    HostClockState synced;
    synced.sync = HostClockState::Sync::Synchronised;
    rig.clock.setHostClockState(synced);
    ASSERT_EQ(rig.cli({"upkeep"}).status, kExitOk);
    // Three minutes after upkeep, both ages read 180 s. 172800 s is 48 hours, the sync warning
    // that WarningWithoutARecentSync probes at 47 and 49 hours. The "30:" range on dst_days alerts
    // below 30.
    rig.clock.advance(minutes(3));

    const CliRun run = rig.cli({"status"});
    // The monitoring plugin codes: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(firstLine(run.out), "QUORLANE OK - 1 clock loaded, synced 3 min ago | 'sync_age'=180s;172800;;0 "
                                  "'send_age'=180s;;;0 'dst_days'=" + std::to_string(kDstDays) + ";;30:;0");
    EXPECT_TRUE(has(run.out, "Setting: DST dates held to the end of 2016")) << run.out;
    EXPECT_TRUE(has(run.out, "host clock: synchronised")) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(Status, CriticalWhenTheClockDoesNotHoldWhatSendWouldSend) {
    Rig rig;
    ASSERT_EQ(rig.cli({"upkeep"}).status, kExitOk);
    std::string changed = rig.dir.read();
    // After upkeep, adding Rome to the Display list makes the stored load differ from what Send
    // would send now.
    changed.replace(changed.find("Display=Paris"), 13, "Display=Paris,Rome");
    rig.dir.write(changed);

    const CliRun run = rig.cli({"status"});
    EXPECT_EQ(run.status, 2);
    // Only the text before " | " is compared; the performance data after it is left out.
    EXPECT_EQ(firstLine(run.out).substr(0, firstLine(run.out).find(" | ")),
              "QUORLANE CRITICAL - Setting: the dates or the Display list changed since");
}

TEST(Status, CriticalWhenTheLastSendDidNotFinishOrNeverRan) {
    Rig never;
    const CliRun none = never.cli({"status"});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(has(firstLine(none.out), "QUORLANE CRITICAL - Setting: never loaded from here, never synced |"))
        << none.out;
    // With no load and no sync, every value is U, the plugin format's "unknown", while the
    // thresholds still appear.
    EXPECT_TRUE(has(firstLine(none.out), "'sync_age'=U;172800;;0 'send_age'=U;;;0 'dst_days'=U;;30:;0")) << none.out;

    Rig rig;
    // A device that never answers, so the send fails and its failure is recorded for status to
    // report.
    rig.device.script = FakePort::silent();
    EXPECT_NE(rig.cli({"send"}).status, kExitOk);
    const CliRun run = rig.cli({"status"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(has(firstLine(run.out), "QUORLANE CRITICAL - Setting: the last Send failed")) << run.out;
}

TEST(Status, WarningWithoutARecentSync) {
    Rig rig;
    ASSERT_EQ(rig.cli({"upkeep", "--no-sync"}).status, kExitOk);
    const CliRun never = rig.cli({"status"});
    EXPECT_EQ(never.status, 1);
    EXPECT_TRUE(has(firstLine(never.out), "QUORLANE WARNING - Setting: never synced |")) << never.out;

    ASSERT_EQ(rig.cli({"sync"}).status, kExitOk);
    // 47 hours is under the 172800 s (48 h) threshold, so the status is still OK.
    rig.clock.advance(hours(47));
    EXPECT_EQ(rig.cli({"status"}).status, 0) << "within twice a day";
    // 49 hours in all is past 48 hours, so the status is WARNING, shown as "2 days".
    rig.clock.advance(hours(2));
    const CliRun late = rig.cli({"status"});
    EXPECT_EQ(late.status, 1);
    EXPECT_TRUE(has(firstLine(late.out), "QUORLANE WARNING - Setting: no Sync for 2 days |")) << late.out;

    // The timed sync's own period, and the threshold given.
    std::string timed = rig.dir.read() + "[Auto]\nAutoSync=1\nPeriod=60\n";
    rig.dir.write(timed);
    // 176400 s is the 49 hours advanced; with the timed sync on, the warning threshold printed
    // becomes 7200.
    EXPECT_TRUE(has(firstLine(rig.cli({"status"}).out), "'sync_age'=176400s;7200;;0"));
    // A --sync-warning given on the command line replaces the threshold, and this one lifts the
    // warning.
    EXPECT_EQ(rig.cli({"status", "--sync-warning", "3000"}).status, 0);
}

TEST(Status, WarningWhenTheHostClockIsNotSynchronisedOrTheZoneDataIsNewer) {
    Rig rig;
    ASSERT_EQ(rig.cli({"upkeep"}).status, kExitOk);
    HostClockState adrift;
    adrift.sync = HostClockState::Sync::Unsynchronised;
    rig.clock.setHostClockState(adrift);
    CliRun run = rig.cli({"status"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(firstLine(run.out), "Setting: the host clock is not synchronised |")) << run.out;

    // Back to the default, unknown host state, so the next warning can come only from the zone
    // data.
    rig.clock.setHostClockState({});
    const std::filesystem::path zones = rig.dir.dir() / "zoneinfo";
    std::filesystem::create_directories(zones);
    // A zone-data file that claims a newer version than the load recorded.
    std::ofstream(zones / "tzdata.zi") << "# version 9999z\n";
    // Points the zone-data lookup at the folder above; the variable is restored when the test
    // ends.
    const ScopedEnv tzdir("TZDIR", zones.string());
    run = rig.cli({"status"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(firstLine(run.out), "Setting: newer time-zone data (9999z) than the load (")) << run.out;
}

TEST(Status, CriticalWhenTheDstDatesRunOutWithinTheThreshold) {
    Rig rig;
    ASSERT_EQ(rig.cli({"upkeep"}).status, kExitOk);
    const std::string days = std::to_string(kDstDays);
    // A threshold equal to the days left is still OK, and one day more is CRITICAL, so the alert
    // fires when the days left are below the threshold.
    EXPECT_EQ(rig.cli({"status", "--dst-critical", days}).status, 0);
    const CliRun run = rig.cli({"status", "--dst-critical", std::to_string(kDstDays + 1)});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(has(firstLine(run.out), "its DST dates run out in " + days + " days |")) << run.out;
    // The threshold appears in the performance data as the "N:" lower bound.
    EXPECT_TRUE(has(firstLine(run.out), "'dst_days'=" + days + ";;" + std::to_string(kDstDays + 1) + ":;0")) << run.out;

    // A negative value, a non-number and an oversized value are each refused with status 3 and the
    // same message.
    for (const char* bad : {"-1", "x", "100000"}) {
        const CliRun refused = rig.cli({"status", "--dst-critical", bad});
        EXPECT_EQ(refused.status, 3) << bad;
        EXPECT_TRUE(has(refused.err, "--dst-critical takes a number of days")) << refused.err;
    }
    // Zero is no valid sync warning either.
    EXPECT_EQ(rig.cli({"status", "--sync-warning", "0"}).status, 3);
}

TEST(Status, UnknownWhenAFileCannotBeRead) {
    Rig rig;
    // A folder in place of the history file makes reading it fail.
    std::filesystem::create_directories(rig.history);  // a folder where the history should be
    const CliRun run = rig.cli({"status"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_TRUE(has(firstLine(run.out), "QUORLANE UNKNOWN - Setting: ")) << run.out;

    // The settings file itself gone: still the plugin's UNKNOWN and its
    // first line, not the command line's usage error.
    std::filesystem::remove(rig.history);
    // With the settings file removed and then named outright, status still answers in plugin form
    // and not with a usage error.
    std::filesystem::remove(rig.dir.path());
    const CliRun gone = rig.cli({"--settings", rig.dir.path().string(), "status"});
    EXPECT_EQ(gone.status, 3) << gone.out << gone.err;
    EXPECT_TRUE(has(firstLine(gone.out), "QUORLANE UNKNOWN - Setting: " + rig.dir.path().string() + ": no such file"))
        << gone.out;
}

TEST(Status, SeveralClocksInOneReport) {
    Rig rig;
    const std::filesystem::path clocks = rig.dir.dir() / "clocks";
    std::filesystem::create_directories(clocks);
    // Two identical clocks; each is named after its file stem, which also prefixes its performance
    // data labels.
    std::ofstream(clocks / "hall.ini") << kParis;
    std::ofstream(clocks / "studio.ini") << kParis;
    ASSERT_EQ(rig.cli({"--clocks", clocks.string(), "upkeep"}).status, kExitOk);

    CliRun run = rig.cli({"--clocks", clocks.string(), "status"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(firstLine(run.out), "QUORLANE OK - 2 clocks loaded, synced ")) << run.out;
    EXPECT_TRUE(has(firstLine(run.out), "'hall sync_age'=")) << run.out;
    EXPECT_TRUE(has(firstLine(run.out), "'studio dst_days'=")) << run.out;

    // One clock that cannot be read is UNKNOWN; one that is wrong, CRITICAL, the worse.
    std::filesystem::remove(clocks / "hall.ini");
    // A folder where hall's settings file was, so that clock cannot be read.
    std::filesystem::create_directory(clocks / "hall.ini");
    run = rig.cli({"--settings", (clocks / "hall.ini").string(), "--settings", (clocks / "studio.ini").string(), "status"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_TRUE(has(firstLine(run.out), "QUORLANE UNKNOWN - hall: ")) << run.out;
    // Studio's settings now differ from what upkeep loaded, so studio is CRITICAL while hall stays
    // UNKNOWN.
    std::ofstream(clocks / "studio.ini") << "[City]\nName=Paris\nDisplay=Paris\n[Paris]\nAttr=+010000000\n[Send]\nID=1\n";
    run = rig.cli({"--settings", (clocks / "hall.ini").string(), "--settings", (clocks / "studio.ini").string(), "status"});
    // With one clock UNKNOWN and one CRITICAL, the exit status is the CRITICAL 2.
    EXPECT_EQ(run.status, 2) << run.out;
}

TEST(Status, JsonHasOneObjectAClock) {
    Rig rig;
    ASSERT_EQ(rig.cli({"upkeep"}).status, kExitOk);
    const CliRun run = rig.cli({"status", "--json"});
    EXPECT_EQ(run.status, 0);
    // Each output line must parse as its own JSON object; the count at the end requires exactly
    // one.
    std::istringstream lines(run.out);
    std::string line;
    int objects = 0;
    while (std::getline(lines, line)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        const QJsonObject o = doc.object();
        EXPECT_EQ(o["clock"].toString(), "Setting");
        EXPECT_EQ(o["status"].toString(), "OK");
        EXPECT_EQ(o["load"].toString(), "matches");
        EXPECT_EQ(o["dst_days"].toInt(), kDstDays);
        EXPECT_EQ(o["dst_last_year"].toInt(), 2016);
        EXPECT_EQ(o["last_sync"].toObject()["outcome"].toString(), "sent");
        // No time has passed since upkeep, so the age is 0.
        EXPECT_EQ(o["last_send"].toObject()["age_seconds"].toInt(), 0);
        ++objects;
    }
    EXPECT_EQ(objects, 1);
}

TEST(Status, PrometheusFileIsWrittenWholeAndPassesPromtool) {
    Rig rig;
    const std::filesystem::path clocks = rig.dir.dir() / "clocks";
    std::filesystem::create_directories(clocks);
    std::ofstream(clocks / "studio.ini") << kParis;
    // Quotes in the file stem check that the clock label is escaped in the Prometheus text.
    std::ofstream(clocks / "hall \"east\".ini") << kParis;
    // Only studio is loaded, so hall reports "never loaded".
    ASSERT_EQ(rig.cli({"--settings", (clocks / "studio.ini").string(), "upkeep"}).status, kExitOk);

    const std::filesystem::path file = rig.dir.dir() / "quorlane.prom";
    // Earlier content that the new file must replace completely.
    std::ofstream(file) << "old\n";
    const CliRun run = rig.cli({"--clocks", clocks.string(), "status", "--prometheus=" + file.string()});
    EXPECT_EQ(run.status, 2) << run.err;  // the hall was never loaded
    EXPECT_TRUE(has(firstLine(run.out), "QUORLANE CRITICAL - hall \"east\": never loaded")) << run.out;
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(has(text, "# TYPE quorlane_status gauge\nquorlane_status{clock=\"hall \\\"east\\\"\"} 2\n"
                          "quorlane_status{clock=\"studio\"} 0\n"))
        << text;
    EXPECT_TRUE(has(text, "quorlane_loaded{clock=\"studio\"} 1\n")) << text;
    // The days left expressed in seconds: kDstDays times 86400.
    EXPECT_TRUE(has(text, "quorlane_dst_held_seconds{clock=\"studio\"} " + std::to_string(kDstDays * 86400LL) + "\n"))
        << text;
    EXPECT_FALSE(has(text, "quorlane_dst_held_seconds{clock=\"hall")) << "no sample for what is not known";
    // With no file given, the same text goes to stdout.
    EXPECT_EQ(rig.cli({"--clocks", clocks.string(), "status", "--prometheus"}).out, text);

    // Fails here, rather than skipping, when promtool is not on PATH.
    ASSERT_EQ(std::system("command -v promtool >/dev/null"), 0) << "promtool is missing (scripts/setup.sh installs it)";
    // promtool's output is sent to a file beside the metrics so it can be shown on failure and
    // checked to be empty.
    const std::string check = "promtool check metrics < '" + file.string() + "' > '" + file.string() + ".out' 2>&1";
    const int checked = std::system(check.c_str());
    std::ifstream said(file.string() + ".out");
    const std::string output((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_EQ(checked, 0) << output;
    EXPECT_EQ(output, "") << "promtool finds nothing to say";

    // A file that cannot be written is said; the clock is fine, but what monitoring reads is not: UNKNOWN.
    const CliRun unwritable =
        rig.cli({"--settings", (clocks / "studio.ini").string(), "status", "--prometheus=" + (rig.dir.dir() / "no" / "such.prom").string()});
    // Studio is fine, but the metrics file could not be written, so the status is UNKNOWN.
    EXPECT_EQ(unwritable.status, 3);
    EXPECT_TRUE(has(unwritable.err, "the Prometheus file was not written")) << unwritable.err;
}
