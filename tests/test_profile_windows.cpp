// Files as the Windows program leaves them, read by the profile functions'
// own rules: blanks around list entries, UTF-16 without a byte-order mark, a
// code page named for a file that says its own encoding, files that mix
// UTF-8 with a code page, and names too few to tell the code page.

#include <gtest/gtest.h>

#include <algorithm>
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
using Names = std::vector<std::string>;

TEST(ProfileWindows, BlanksAroundListEntriesAreNotPartOfTheName) {
    TempSettings settings("[City]\r\nName=Paris, Rome\r\nDisplay=Paris, Rome\r\n\r\n[Paris]\r\nAttr=+010010100\r\n\r\n"
                          "[Rome]\r\nAttr=+010010100\r\n");
    Profile profile(settings.path());
    EXPECT_EQ(cityNames(profile), (Names{"Paris", "Rome"}));
    EXPECT_EQ(displayNames(profile), (Names{"Paris", "Rome"}));
    // The profile functions trim the section and key names they are given.
    EXPECT_EQ(profile.GetProfileString(" Rome", "Attr"), "+010010100");
    EXPECT_EQ(profile.GetProfileString("Rome ", " Attr "), "+010010100");
    EXPECT_EQ(readCityAttr(profile, displayNames(profile).back()), "+010010100");
}

struct Utf16Case {
    const char* name;
    bool bigEndian;
};

class Utf16WithoutMark : public ::testing::TestWithParam<Utf16Case> {};

// Once read as empty and then written into with 8-bit lines.
TEST_P(Utf16WithoutMark, IsReadByItsNulBytesAndWrittenBackSo) {
    const bool big = GetParam().bigEndian;
    const std::string text = "[City]\r\nName=Zürich,東京\r\n\r\n[東京]\r\nAttr=+090000000\r\n";
    TempSettings settings(utf8ToUtf16(text, big));
    Profile profile(settings.path());
    EXPECT_EQ(profile.readError(), "");
    EXPECT_EQ(profile.encoding().codePage, big ? kUtf16BeCodePage : kUtf16LeCodePage);
    EXPECT_EQ(profile.encoding().describe(), std::string(big ? "UTF-16 BE" : "UTF-16 LE") + " without a byte-order mark");
    EXPECT_EQ(cityNames(profile), (Names{"Zürich", "東京"}));
    EXPECT_EQ(readCityAttr(profile, "東京"), "+090000000");
    ASSERT_TRUE(appendCityName(profile, "Αθήνα").ok());
    EXPECT_EQ(settings.read(), utf8ToUtf16("[City]\r\nName=Zürich,東京,Αθήνα\r\n\r\n[東京]\r\nAttr=+090000000\r\n", big));
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16WithoutMark,
                         ::testing::Values(Utf16Case{"little_endian", false}, Utf16Case{"big_endian", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileWindows, NulBytesThatAreNoUtf16AreRefusedNotEmptied) {
    // NUL bytes beside ASCII, but half a character at the end (a high
    // surrogate with nothing after it).
    static constexpr char kBytes[] = "[\0C\0i\0t\0y\0]\0\r\0\n\0N\0=\0\x00\xD8";
    const std::string bytes(kBytes, sizeof kBytes - 1);
    TempSettings settings(bytes);
    Profile profile(settings.path());
    EXPECT_NE(profile.readError().find("it holds NUL bytes as UTF-16 text does, but is no UTF-16 text"), std::string::npos)
        << profile.readError();
    EXPECT_FALSE(profile.WriteProfileString("City", "Name", "Paris").ok());
    EXPECT_EQ(settings.read(), bytes);
}

struct MarkedCase {
    const char* name;
    std::string bytes;
    std::string problem;  // after "path: "
};

class NamedForAMarkedFile : public ::testing::TestWithParam<MarkedCase> {};

TEST_P(NamedForAMarkedFile, IsSaidToBeUnused) {
    TempSettings settings(GetParam().bytes);
    Profile profile(settings.path());
    profile.setCodePage(932);
    EXPECT_EQ(profile.encodingProblem(), settings.path().string() + ": " + GetParam().problem);
    EXPECT_EQ(profile.GetProfileString("S", "k"), "v");
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedForAMarkedFile,
    ::testing::Values(
        MarkedCase{"utf16", std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0", 16),
                   "--codepage 932 is not used: the file starts with a byte-order mark, which says it is UTF-16 LE"},
        MarkedCase{"utf8", "\xEF\xBB\xBF[S]\nk=v\n",
                   "--codepage 932 is not used: the file starts with a byte-order mark, which says it is UTF-8"},
        MarkedCase{"utf16_unmarked", std::string("\0[\0S\0]\0\n\0k\0=\0v", 14),
                   "--codepage 932 is not used: the file is UTF-16 BE without a byte-order mark"}),
    [](const auto& info) { return std::string(info.param.name); });

// A Latin-1 letter typed into a comment of a UTF-8 file once made the whole file Thai.
TEST(ProfileWindows, AStrayLatin1ByteLeavesAUtf8FileUtf8) {
    TempSettings settings("; caf\xE9\n[City]\nName=Z\xC3\xBCrich,S\xC3\xA3o Paulo,\xE6\x9D\xB1\xE4\xBA\xAC\n");
    Profile profile(settings.path());
    EXPECT_EQ(profile.encoding().codePage, kUtf8CodePage);
    EXPECT_EQ(cityNames(profile), (Names{"Zürich", "São Paulo", "東京"}));
}

// We add São Paulo (UTF-8) to an ASCII file, the Windows program adds Köln in
// 1252: once read as Cyrillic without a word.
TEST(ProfileWindows, AFileMixingUtf8AndACodePageIsInDoubt) {
    TempSettings settings("[City]\r\nName=Paris,S\xC3\xA3o Paulo,K\xF6ln\r\n");
    Profile profile(settings.path());
    const FileEncoding encoding = profile.encoding();
    EXPECT_FALSE(encoding.textSure());
    EXPECT_NE(std::find(encoding.candidates.begin(), encoding.candidates.end(), 1252), encoding.candidates.end());
    EXPECT_NE(encoding.codePage, 1251);
    EXPECT_NE(profile.encodingProblem().find("its names may be read wrong"), std::string::npos);
    EXPECT_FALSE(appendCityName(profile, "Genève").ok());
    // What is ASCII is written all the same.
    ASSERT_TRUE(profile.WriteProfileString("Send", "Com", "2").ok());
    EXPECT_EQ(settings.read(), "[City]\r\nName=Paris,S\xC3\xA3o Paulo,K\xF6ln\r\n\r\n[Send]\r\nCom=2\r\n");
}

// Where two code pages hold a letter at different bytes, a name was once
// written in the wrong one (Š as 0x8A of 1250 in a 1257 file): it is
// written in the file's code page, or not at all.
TEST(ProfileWindows, ANewNameIsNeverWrittenInAnotherCodePage) {
    for (const std::string& names : {std::string("\xD0iauliai"), std::string("\xD0iauliai,Klaip\xEB" "da,Pan\xEBv\xEF\xFEys")}) {
        TempSettings settings("[City]\r\nName=" + names + "\r\n");
        Profile profile(settings.path());
        const WriteResult written = appendCityName(profile, "Šilutė");
        if (written.ok()) {
            EXPECT_EQ(settings.read(), "[City]\r\nName=" + names + ",\xD0ilut\xEB\r\n") << names;
        } else {
            EXPECT_NE(written.error.find("not certain"), std::string::npos) << written.error;
            EXPECT_EQ(settings.read(), "[City]\r\nName=" + names + "\r\n");
        }
    }
}

}  // namespace
}  // namespace quorlane
