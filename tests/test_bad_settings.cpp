// A Setting.ini written badly by hand (mixed line breaks, a byte-order mark,
// tabs, duplicate sections and keys, values out of every range, a 1 MB line,
// binary bytes): the command line shows what it can and a later write changes
// only its own key.

#include <gtest/gtest.h>

#include <sstream>

#include "cli_in_process.h"
#include "bad_settings_fixture.h"
#include "cli.h"
#include "fixed_clock.h"
#include "dst_rule.h"
#include "port.h"
#include "profile.h"
#include "temp_settings.h"
#include "waiter.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

const std::string kParisRule = "19919999999999999";

using test::CliRun;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

class BadSettings : public testing::TestWithParam<bool> {
protected:
    std::string content() const { return GetParam() ? test::badSettingsWithBinary() : test::badSettingsFixture(); }
};

}  // namespace

TEST_P(BadSettings, CommandLineShowsWhatItCan) {
    const std::string bytes = content();
    ASSERT_GT(bytes.size(), 500u);  // the fixture was found
    test::TempSettings dir(bytes);

    // The first [City] and its first Name win; the byte-order mark and tabs are not part of names.
    const CliRun cities = test::runCliInProcess(dir, {"cities"});
    ASSERT_EQ(cities.status, kExitOk) << cities.err;
    const std::vector<std::string> cityLines = lines(cities.out);
    ASSERT_GE(cityLines.size(), 4u);
    EXPECT_EQ(cityLines[0], "Paris\t+99999999999\t19919999999999999");
    EXPECT_EQ(cityLines[1], "Rome\t-2\t4611");  // the first of two Attr keys
    EXPECT_EQ(cityLines[2].substr(0, 5), "Oslo\t");
    EXPECT_EQ(cityLines[3].substr(0, 5), "Lima\t");

    const CliRun display = test::runCliInProcess(dir, {"display"});
    ASSERT_EQ(display.status, kExitOk) << display.err;
    EXPECT_EQ(display.out, "Rome\nParis\nNowhere\nRome\nOslo\nLima\n");

    for (const char* city : {"Paris", "rome", "Oslo", "LIMA"}) {
        const CliRun table = test::runCliInProcess(dir, {"table", city});
        EXPECT_EQ(table.status, kExitOk) << city << ": " << table.err;
        for (const std::string& row : lines(table.out)) EXPECT_TRUE(printable(row.substr(0, row.find('\t')))) << row;
    }
    EXPECT_EQ(test::runCliInProcess(dir, {"table", "Nowhere"}).status, kExitUsage);

    // Device 7 from the first [Send]; every message keeps its length, whatever the stored values.
    const CliRun messages = test::runCliInProcess(dir, {"messages"});
    ASSERT_EQ(messages.status, kExitOk) << messages.err;
    const std::vector<std::string> sent = lines(messages.out);
    ASSERT_EQ(sent.size(), 1u + 6 * 10);
    EXPECT_EQ(sent[0], "<ID07><Z*>");
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].size(), 47u) << sent[i];
        EXPECT_TRUE(printable(sent[i])) << sent[i];
    }
    EXPECT_EQ(test::runCliInProcess(dir, {"preview", "--at", "2007-03-15T14:05:09Z"}).status, kExitOk);

    // Reading changed nothing.
    EXPECT_EQ(dir.read(), bytes);
}

TEST_P(BadSettings, LaterWriteChangesOnlyItsOwnKey) {
    const std::string bytes = content();
    test::TempSettings dir(bytes);
    Profile profile(dir.path());

    // A new key goes after the last line of the first [Rome], with the file's first line break.
    ASSERT_TRUE(profile.WriteProfileString("Rome", "2010", "0328020010310300"));
    std::string expected = test::replaceOnce(bytes, "Attr=+010000000\r\n", "Attr=+010000000\r\n2010=0328020010310300\r\n");
    EXPECT_EQ(dir.read(), expected);

    // An existing key keeps its spelling, spacing and line break; only the value changes.
    ASSERT_TRUE(profile.WriteProfileString("SEND", "delay", "200"));
    expected = test::replaceOnce(expected, "Delay=-100\r\n", "Delay=200\r\n");
    EXPECT_EQ(dir.read(), expected);
    ASSERT_TRUE(profile.WriteProfileString("city", "display", "Paris"));
    expected = test::replaceOnce(expected, "\tDisplay\t=\tRome,Paris,Nowhere,Rome,Oslo,Lima\r\n", "\tDisplay\t=\tParis\r\n");
    EXPECT_EQ(dir.read(), expected);

    // The command line writes through the same code: the ten year entries of
    // Paris, the three it has rewritten in place, the others added after them.
    const CliRun apply = test::runCliInProcess(dir, {"apply-rule", "Paris"});
    ASSERT_EQ(apply.status, kExitOk) << apply.err;
    std::string added;
    for (int year = 2010; year <= 2016; ++year) added += std::to_string(year) + "=" + evaluateRule(kParisRule, year) + "\r\n";
    expected = test::replaceOnce(expected, "2007=9999999999999999\r\n2008=abc\n2009=13320000\r\n",
                                 "2007=" + evaluateRule(kParisRule, 2007) + "\r\n2008=" + evaluateRule(kParisRule, 2008) +
                                     "\n2009=" + evaluateRule(kParisRule, 2009) + "\r\n" + added);
    EXPECT_EQ(dir.read(), expected);
    // Out-of-range fields are clamped: the last Saturday of December at 23:59.
    EXPECT_EQ(evaluateRule(kParisRule, 2016), "1231235912312359");
}

INSTANTIATE_TEST_SUITE_P(Fixture, BadSettings, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithLongLineAndBinary" : "AsWritten";
                         });
