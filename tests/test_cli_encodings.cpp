// The command line with settings files from Windows machines, with terminals
// in other encodings, and with many copies of itself writing at once.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>

#include "cli.h"
#include "city_list.h"
#include "fixed_clock.h"
#include "cli_in_process.h"
#include "messages.h"
#include "profile.h"
#include "temp_settings.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

std::string fixture(const std::string& name) { return test::fixture("encodings/" + name); }

using test::CliRun;

// In-process, on 15 March 2026 in UTC+08:00, in a terminal of `codeset`.
CliRun cli(const test::TempSettings& dir, const std::vector<std::string>& args, const std::string& codeset = {}) {
    const FixedClock clock(sys_days{2026y / March / 15} + 14h, hours(8));
    return test::runCliInProcess(dir, args, clock, {.terminalCodeset = codeset});
}

TEST(CliEncodings, NamesOfAWindowsFileAreTextInTheTerminal) {
    test::TempSettings dir(fixture("cp1252-Setting.ini"));
    CliRun run = cli(dir, {"display"});
    EXPECT_EQ(run.out, "São Paulo\nZürich\nParis\n");
    // A terminal in ISO-8859-1 gets them in its own encoding, and its typing is understood.
    run = cli(dir, {"display"}, "ISO-8859-1");
    EXPECT_EQ(run.out, "S\xE3o Paulo\nZ\xFCrich\nParis\n");
    run = cli(dir, {"table", "Z\xFCrich"}, "ISO-8859-1");
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find(" 2026 \tMar 29, 02:00\tOct 25, 03:00"), std::string::npos) << run.out;
    // What the terminal cannot show becomes "?".
    test::TempSettings japanese(fixture("cp932-Setting.ini"));
    EXPECT_EQ(cli(japanese, {"display"}, "ISO-8859-1").out, "??\n??\n??\n");
}

TEST(CliEncodings, ADoubleByteNameWhoseSecondByteIsABracketIsFound) {
    test::TempSettings dir(fixture("cp932-Setting.ini"));
    CliRun run = cli(dir, {"table", "云南"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find(" 2026 \tMar 29, 02:00\tOct 25, 03:00"), std::string::npos) << run.out;

    // Send gives 云南 (slot 1) its +08:00 and its DST, not the defaults of a missing section.
    run = cli(dir, {"messages"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    std::istringstream lines(run.out);
    std::string clear, first;
    std::getline(lines, clear);
    std::getline(lines, first);
    EXPECT_EQ(first + "\r\n", cityYearMessage(1, 1, 2026, "+080010100", "0329020010250300", "0329020010250300"));
}

TEST(CliEncodings, CaseOfEveryLetterIsIgnoredInCityArguments) {
    test::TempSettings dir(fixture("cp1252-Setting.ini"));
    EXPECT_EQ(cli(dir, {"table", "ZÜRICH"}).status, kExitOk);
    EXPECT_EQ(cli(dir, {"table", "SÃO PAULO"}).status, kExitOk);
}

TEST(CliEncodings, CodePageOptionReadsTheFileInThatCodePage) {
    test::TempSettings dir("[City]\r\nName=\x94\x5C\x91\xE3\r\n");
    EXPECT_EQ(cli(dir, {"--codepage", "932", "cities"}).out, "能代\t\t\n");
    CliRun run = cli(dir, {"--codepage", "1234", "cities"});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find("--codepage takes the number of a Windows code page"), std::string::npos) << run.err;
}

TEST(CliEncodings, ACodePageTheFileNamesButCannotBeUsedIsSaid) {
    test::TempSettings dir("[City]\r\nName=Z\xFCrich\r\n\r\n[File]\r\nCodePage=65001\r\n");
    CliRun run = cli(dir, {"cities"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(run.out, "Zürich\t\t\n");  // read as if it named none: detected as 1252
    EXPECT_EQ(run.err.rfind("quorlane-cli: warning: " + dir.path().string() +
                                ": [File] CodePage=65001 names UTF-8, but the file is not valid UTF-8, so it is read as "
                                "if it named no code page\n",
                            0),
              0u)
        << run.err;
    // One name does not tell the code page for sure, and that is said too.
    EXPECT_NE(run.err.find("its names may be read wrong: they fit Windows-1252 (Western)"), std::string::npos) << run.err;
    // The option takes the same numbers, 65001 among them.
    EXPECT_EQ(cli(dir, {"--codepage", "1250", "cities"}).out, "Zürich\t\t\n");
    run = cli(dir, {"--codepage", "65001", "cities"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_NE(run.err.find("--codepage 65001 names UTF-8, but the file is not valid UTF-8"), std::string::npos) << run.err;
}

TEST(CliEncodings, ANameTheFilesCodePageCannotHoldIsRefused) {
    const std::string before = fixture("cp1252-Setting.ini");
    test::TempSettings dir(before);
    CliRun run = cli(dir, {"zone", "東京", "Asia/Tokyo"});
    EXPECT_EQ(run.status, kExitUsage);
    // Three names do not tell 1252 for sure; none of the code pages they fit holds 東.
    EXPECT_NE(run.err.find("Windows-1252 (Western)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("none of which has the character \"東\""), std::string::npos) << run.err;
    EXPECT_EQ(dir.read(), before);
}

// The real program: a dozen runs at once, three cities each, on one file.
TEST(CliEncodings, ConcurrentZoneRunsLoseNoCity) {
    test::TempSettings dir("[City]\nName=\n");
    constexpr int kRuns = 12, kCitiesEach = 3;
    std::string script;
    for (int r = 0; r < kRuns; ++r) {
        script += "( ";
        for (int c = 0; c < kCitiesEach; ++c)
            script += std::string(QUORLANE_CLI_PATH) + " --settings '" + dir.path().string() + "' zone City" +
                      std::to_string(r) + "x" + std::to_string(c) + " Europe/Paris >/dev/null || echo fail; ";
        script += ") & ";
    }
    script += "wait";
    const auto start = steady_clock::now();
    FILE* pipe = ::popen(script.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
    const auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();

    Profile profile(dir.path());
    const std::vector<std::string> names = cityNames(profile);
    int complete = 0;
    for (const std::string& name : names)
        complete += profile.GetProfileString(name, "Zone") == "Europe/Paris" && !profile.GetProfileString(name, "2030").empty();
    std::printf("%d quorlane-cli zone runs at once, %d cities each: %zu of %d cities in the file, %d complete, %lld ms\n",
                kRuns, kCitiesEach, names.size(), kRuns * kCitiesEach, complete, static_cast<long long>(ms));
    EXPECT_EQ(output, "");
    EXPECT_EQ(names.size(), std::size_t(kRuns * kCitiesEach));
    EXPECT_EQ(complete, kRuns * kCitiesEach);
}

}  // namespace
