// Settings files written on Windows in a legacy code page: names are read and
// written as text, sections whose names hold a double-byte character are
// found, and every line the program does not change keeps its bytes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "city_list.h"
#include "profile.h"
#include "temp_settings.h"
#include "text_codec.h"

namespace quorlane {
namespace {

using test::TempSettings;

std::string fixture(const std::string& name) { return test::fixture("encodings/" + name); }

struct FixtureCase {
    const char* file;
    int codePage;
    std::vector<std::string> names;  // as text
    const char* dstCity;             // the one with DST and +08:00 or +01:00
    const char* dstAttr;
};

class LegacyFile : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(LegacyFile, ReadsNamesAndFindsTheirSections) {
    const FixtureCase& c = GetParam();
    TempSettings settings(fixture(c.file));
    Profile profile(settings.path());
    EXPECT_EQ(profile.encoding().codePage, c.codePage);
    EXPECT_EQ(profile.encoding().source, FileEncoding::Source::Detected);
    EXPECT_EQ(cityNames(profile), c.names);
    EXPECT_EQ(displayNames(profile), std::vector<std::string>(c.names.rbegin(), c.names.rend()));
    for (const std::string& name : c.names) EXPECT_FALSE(profile.GetProfileString(name, "Attr").empty()) << name;
    EXPECT_EQ(profile.GetProfileString(c.dstCity, "Attr"), c.dstAttr);
    EXPECT_EQ(profile.GetProfileString(c.dstCity, "2026"), "0329020010250300");
}

TEST_P(LegacyFile, WritesNamesInTheFilesCodePageAndKeepsOtherLines) {
    const FixtureCase& c = GetParam();
    const std::string before = fixture(c.file);
    TempSettings settings(before);
    Profile profile(settings.path());
    // The first name again, in the Display list: the key's line is the only one that changes.
    ASSERT_TRUE(profile.WriteProfileString("City", "Display", c.names.front()).ok());
    const std::string after = settings.read();
    const std::string displayLine = "\r\nDisplay=";
    const std::size_t lineStart = before.find(displayLine) + displayLine.size();
    EXPECT_EQ(after.substr(0, lineStart), before.substr(0, lineStart));
    const std::size_t restBefore = before.find("\r\n", lineStart), restAfter = after.find("\r\n", lineStart);
    EXPECT_EQ(after.substr(restAfter), before.substr(restBefore));
    // Its bytes are those the first name has in [City] Name.
    const std::size_t nameStart = before.find("Name=") + 5;
    EXPECT_EQ(after.substr(lineStart, restAfter - lineStart), before.substr(nameStart, before.find(',', nameStart) - nameStart));
    EXPECT_EQ(profile.encoding().codePage, c.codePage);
    EXPECT_EQ(displayNames(profile), std::vector<std::string>{c.names.front()});
}

INSTANTIATE_TEST_SUITE_P(
    Table, LegacyFile,
    ::testing::Values(
        FixtureCase{"cp1252-Setting.ini", 1252, {"Paris", "Zürich", "São Paulo"}, "Zürich", "+010010100"},
        // 云南's second byte is "]", 能代's is "\".
        FixtureCase{"cp932-Setting.ini", 932, {"東京", "能代", "云南"}, "云南", "+080010100"},
        FixtureCase{"cp936-Setting.ini", 936, {"北京", "许昌", "運城"}, "運城", "+080010100"},
        FixtureCase{"cp950-Setting.ini", 950, {"台北", "許昌", "高雄"}, "許昌", "+080010100"}),
    [](const auto& info) { return std::string(info.param.file).substr(0, std::string(info.param.file).find('-')); });

TEST(ProfileEncoding, NewNameIsWrittenInTheCodePageOrRefused) {
    const std::string before = fixture("cp1252-Setting.ini");
    TempSettings settings(before);
    Profile profile(settings.path());
    ASSERT_TRUE(appendCityName(profile, "Genève").ok());
    EXPECT_NE(settings.read().find("Name=Paris,Z\xFCrich,S\xE3o Paulo,Gen\xE8ve\r\n"), std::string::npos);

    const std::string written = settings.read();
    const std::optional<std::string> why = profile.cannotHold("能代");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("Windows-1252"), std::string::npos) << *why;
    EXPECT_NE(why->find("能"), std::string::npos) << *why;
    const WriteResult refused = appendCityName(profile, "能代");
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error.find("Windows-1252"), std::string::npos) << refused.error;
    EXPECT_EQ(settings.read(), written);
}

TEST(ProfileEncoding, UnicodeLetterCaseMatchesSectionsAndNames) {
    TempSettings settings(fixture("cp1252-Setting.ini"));
    Profile profile(settings.path());
    EXPECT_EQ(profile.GetProfileString("ZÜRICH", "Attr"), "+010010100");
    EXPECT_EQ(findCity(profile, "zürich"), "Zürich");
    EXPECT_TRUE(isDuplicateName(profile.GetProfileString("City", "Name"), "ZÜRICH"));
    EXPECT_FALSE(isDuplicateName(profile.GetProfileString("City", "Name"), "Zurich"));
}

TEST(ProfileEncoding, CodePageNamedForTheRunOrInTheFileWins) {
    // Two bytes that are 能 in code page 932 and two Latin letters in 1252.
    const std::string bytes = "[City]\r\nName=\x94\x5C\r\n";
    {
        TempSettings settings(bytes);
        Profile profile(settings.path());
        profile.setCodePage(932);
        EXPECT_EQ(profile.GetProfileString("City", "Name"), "能");
        EXPECT_EQ(profile.encoding().source, FileEncoding::Source::Named);
        profile.setCodePage(1252);
        EXPECT_EQ(profile.GetProfileString("City", "Name"), "\xE2\x80\x9D\\");
    }
    {
        TempSettings settings(bytes + "[File]\r\nCodePage=932\r\n");
        Profile profile(settings.path());
        EXPECT_EQ(profile.GetProfileString("City", "Name"), "能");
        EXPECT_EQ(profile.encoding().source, FileEncoding::Source::Stored);
    }
}

struct AsciiCase {
    const char* name;
    std::optional<std::string> before;  // none: no file yet
    const char* added;                  // a city name appended to [City] Name
    int codePage;                       // before and after the write
    std::string after;
    std::vector<std::string> names;
};

class AsciiFile : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiFile, IsUtf8UnlessACodePageIsNamed) {
    const AsciiCase& c = GetParam();
    TempSettings settings;
    if (c.before) settings.write(*c.before);
    Profile profile(settings.path());
    EXPECT_EQ(profile.encoding().codePage, c.codePage);
    ASSERT_TRUE(appendCityName(profile, c.added).ok());
    EXPECT_EQ(settings.read(), c.after);
    EXPECT_EQ(profile.encoding().codePage, c.codePage);
    EXPECT_EQ(cityNames(profile), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AsciiFile,
    ::testing::Values(
        AsciiCase{"plain", "[City]\nName=Paris\n", "能代", kUtf8CodePage, "[City]\nName=Paris,\xE8\x83\xBD\xE4\xBB\xA3\n",
                  {"Paris", "能代"}},
        // A file shared with a Japanese Windows program that holds no name in its code page yet.
        AsciiCase{"code_page_in_file", "[City]\r\nName=Paris\r\n\r\n[File]\r\nCodePage=932\r\n", "能代", 932,
                  "[City]\r\nName=Paris,\x94\x5C\x91\xE3\r\n\r\n[File]\r\nCodePage=932\r\n", {"Paris", "能代"}},
        AsciiCase{"new_file", std::nullopt, "Zürich", kUtf8CodePage, "[City]\nName=Z\xC3\xBCrich\n", {"Zürich"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileEncoding, BinaryBytesAreKeptWhenAnotherKeyChanges) {
    const std::string garbage("\xFF\xFE\x00\x81\x9D\x8F\x01\xA4\xB6\x98\x90", 11);
    const std::string before = "[City]\nName=Paris\nJunk=" + garbage + "\n[Paris]\nAttr=+010010100\n";
    TempSettings settings(before);
    Profile profile(settings.path());
    EXPECT_EQ(profile.encoding().codePage, 1252);
    ASSERT_TRUE(appendCityName(profile, "Zürich").ok());
    EXPECT_EQ(settings.read(), "[City]\nName=Paris,Z\xFCrich\nJunk=" + garbage + "\n[Paris]\nAttr=+010010100\n");
    // Written back as read, the bytes survive too.
    ASSERT_TRUE(profile.WriteProfileString("City", "Copy", profile.GetProfileString("City", "Junk")).ok());
    EXPECT_NE(settings.read().find("Copy=" + garbage + "\n"), std::string::npos);
}

}  // namespace
}  // namespace quorlane
