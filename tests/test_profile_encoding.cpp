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
    // Three names do not tell 1252 from 1250 ("São" or "Săo"), where è is č:
    // no name is written in a code page only guessed.
    ASSERT_FALSE(profile.encoding().sure());
    const WriteResult unsure = appendCityName(profile, "Genève");
    EXPECT_NE(unsure.error.find("its code page is not certain: its names fit Windows-1252 (Western)"), std::string::npos)
        << unsure.error;
    EXPECT_NE(unsure.error.find("\"è\""), std::string::npos) << unsure.error;
    EXPECT_NE(unsure.error.find("Encoding..."), std::string::npos) << unsure.error;
    EXPECT_EQ(profile.cannotHold("Genève").value_or("").find("not certain") != std::string::npos, true);
    // ASCII is the same in every code page.
    EXPECT_EQ(profile.cannotHold("Rome"), std::nullopt);
    EXPECT_EQ(settings.read(), before);

    // Named, the code page is kept in the file for the next program.
    profile.setCodePage(1252);
    ASSERT_TRUE(appendCityName(profile, "Genève").ok());
    EXPECT_NE(settings.read().find("Name=Paris,Z\xFCrich,S\xE3o Paulo,Gen\xE8ve\r\n"), std::string::npos);
    EXPECT_NE(settings.read().find("[File]\r\nCodePage=1252\r\n"), std::string::npos);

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

// Control bytes (1A, 1C, 7F) beside Japanese text in a 932 file: read as
// Windows reads them, and written as the same bytes, so the line reads the
// same to any program, as a whole or key by key.
TEST(ProfileEncoding, ControlBytesBesideJapaneseAreThemselves) {
    // 東京 and 能代 tell Japanese.
    const std::string before = "[City]\r\nName=\x93\x8C\x8B\x9E,\x94\x5C\x91\xE3\r\nNote=\x94\x5C\x91\xE3\x7F\r\n";
    TempSettings settings(before);
    Profile profile(settings.path());
    ASSERT_EQ(profile.encoding().codePage, 932);
    ASSERT_TRUE(profile.encoding().sure());
    EXPECT_EQ(profile.GetProfileString("City", "Note"), "能代\x7F");
    ASSERT_TRUE(profile.WriteProfileString("City", "Tag\x1C", "能代\x1A").ok());
    const std::string written = "Tag\x1C=\x94\x5C\x91\xE3\x1A";
    EXPECT_EQ(settings.read(), before + written + "\r\n");
    EXPECT_EQ(TextCodec::forCodePage(932)->decode(written), "Tag\x1C=能代\x1A");
    Profile fresh(settings.path());
    EXPECT_EQ(fresh.GetProfileString("City", "Tag\x1C"), "能代\x1A");
    EXPECT_EQ(fresh.GetProfileString("City", "Note"), "能代\x7F");
}

TEST(ProfileEncoding, BinaryBytesAreKeptWhenAnotherKeyChanges) {
    const std::string garbage("\xFF\xFE\x00\x81\x9D\x8F\x01\xA4\xB6\x98\x90", 11);
    const std::string before = "[City]\nName=Paris\nJunk=" + garbage + "\n[Paris]\nAttr=+010010100\n";
    TempSettings settings(before);
    Profile profile(settings.path());
    // Whatever the bytes are taken for, ASCII is written beside them.
    ASSERT_TRUE(appendCityName(profile, "Rome").ok());
    EXPECT_EQ(settings.read(), "[City]\nName=Paris,Rome\nJunk=" + garbage + "\n[Paris]\nAttr=+010010100\n");
    ASSERT_TRUE(profile.WriteProfileString("City", "Name", "Paris").ok());
    // With the code page named:
    profile.setCodePage(1252);
    ASSERT_TRUE(appendCityName(profile, "Zürich").ok());
    EXPECT_EQ(settings.read(), "[City]\nName=Paris,Z\xFCrich\nJunk=" + garbage +
                                   "\n[Paris]\nAttr=+010010100\n\n[File]\nCodePage=1252\n");
    // Written back as read, the bytes survive too.
    ASSERT_TRUE(profile.WriteProfileString("City", "Copy", profile.GetProfileString("City", "Junk")).ok());
    EXPECT_NE(settings.read().find("Copy=" + garbage + "\n"), std::string::npos);
}

}  // namespace
}  // namespace quorlane

namespace quorlane {
namespace {

// --- Files from anywhere: each is read, a city of its language added as Add
// adds it, and read back by another program; every other byte stays.

struct AnyFileCase {
    const char* file;
    int codePage;
    FileEncoding::Source source;
    std::vector<std::string> names;
    const char* added;
};

class AnyFile : public ::testing::TestWithParam<AnyFileCase> {};

// `text` as the file holds it.
std::string inFile(const std::string& text, int codePage) {
    if (codePage == kUtf16LeCodePage || codePage == kUtf16BeCodePage) return utf8ToUtf16(text, codePage == kUtf16BeCodePage);
    return *TextCodec::forCodePage(codePage)->encode(text);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

TEST_P(AnyFile, IsReadAddedToAndReadBackKeepingEveryOtherByte) {
    const AnyFileCase& c = GetParam();
    const std::string before = test::fixture(std::string("encodings/") + c.file);
    TempSettings settings(before);
    Profile profile(settings.path());
    EXPECT_EQ(profile.encoding().codePage, c.codePage);
    EXPECT_EQ(profile.encoding().source, c.source);
    // Names that may be read wrong are said to be.
    EXPECT_EQ(profile.encodingProblem().empty(), profile.encoding().textSure()) << profile.encodingProblem();
    ASSERT_EQ(cityNames(profile), c.names);
    for (const std::string& name : c.names) EXPECT_FALSE(readCityAttr(profile, name).empty()) << name;
    // A few names may not tell the code page for sure: a new name then waits
    // for it to be named, which the file then keeps.
    const bool named = !profile.encoding().sure() && !profile.encoding().utf16();
    if (named) {
        EXPECT_FALSE(appendCityName(profile, c.added).ok());
        profile.setCodePage(c.codePage);
    }

    {
        Profile::Change change(profile);
        ASSERT_TRUE(change);
        ASSERT_TRUE(appendCityName(profile, c.added));
        ASSERT_TRUE(writeCityRecord(profile, c.added, Attr::parse("+010010100"), Rule::parse("14002010040090200")));
        ASSERT_TRUE(change.commit());
    }
    std::vector<std::string> all = c.names;
    all.push_back(c.added);
    Profile other(settings.path());
    EXPECT_EQ(other.encoding().codePage, c.codePage);
    EXPECT_EQ(cityNames(other), all);
    EXPECT_EQ(readCityAttr(other, c.added), "+010010100");
    EXPECT_EQ(readCityAttr(other, c.names.front()), readCityAttr(profile, c.names.front()));

    // The Name line and the new section are the only bytes that differ.
    std::string expected = before;
    const std::string oldLine = inFile("Name=" + joined(c.names) + "\r\n", c.codePage);
    const std::size_t at = expected.find(oldLine);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, oldLine.size(), inFile("Name=" + joined(all) + "\r\n", c.codePage));
    expected += inFile("\r\n[" + std::string(c.added) + "]\r\nAttr=+010010100\r\nRule=14002010040090200\r\n", c.codePage);
    if (named) expected += "\r\n[File]\r\nCodePage=" + std::to_string(c.codePage) + "\r\n";
    EXPECT_EQ(settings.read(), expected);
}

using S = FileEncoding::Source;

INSTANTIATE_TEST_SUITE_P(
    Table, AnyFile,
    ::testing::Values(
        AnyFileCase{"cp874-Setting.ini", 874, S::Detected, {"กรุงเทพมหานคร", "เชียงใหม่", "ภูเก็ต"}, "พัทยา"},
        AnyFileCase{"cp1250-Setting.ini", 1250, S::Detected, {"Plzeň", "České Budějovice", "Győr", "Trenčín"}, "Łódź"},
        AnyFileCase{"cp1251-Setting.ini", 1251, S::Detected, {"Москва", "Санкт-Петербург", "Новосибирск"}, "Казань"},
        AnyFileCase{"cp1252-Setting.ini", 1252, S::Detected, {"Paris", "Zürich", "São Paulo"}, "Genève"},
        AnyFileCase{"cp1253-Setting.ini", 1253, S::Detected, {"Αθήνα", "Θεσσαλονίκη", "Πάτρα"}, "Ηράκλειο"},
        AnyFileCase{"cp1254-Setting.ini", 1254, S::Detected, {"İstanbul", "Eskişehir", "Muğla"}, "Çanakkale"},
        AnyFileCase{"cp1255-Setting.ini", 1255, S::Detected, {"ירושלים", "תל אביב", "חיפה"}, "באר שבע"},
        AnyFileCase{"cp1256-Setting.ini", 1256, S::Detected, {"القاهرة", "الرياض", "دمشق"}, "بغداد"},
        AnyFileCase{"cp1257-Setting.ini", 1257, S::Detected, {"Šiauliai", "Klaipėda", "Panevėžys"}, "Marijampolė"},
        AnyFileCase{"cp1258-Setting.ini", 1258, S::Detected, {"Hà Nội", "Hồ Chí Minh", "Đà Nẵng", "Huế"}, "Cần Thơ"},
        AnyFileCase{"cp932-Setting.ini", 932, S::Detected, {"東京", "能代", "云南"}, "札幌"},
        AnyFileCase{"cp936-Setting.ini", 936, S::Detected, {"北京", "许昌", "運城"}, "上海"},
        AnyFileCase{"cp949-Setting.ini", 949, S::Detected, {"서울", "부산", "대구"}, "인천"},
        AnyFileCase{"cp950-Setting.ini", 950, S::Detected, {"台北", "許昌", "高雄"}, "臺中"},
        AnyFileCase{"utf16le-Setting.ini", kUtf16LeCodePage, S::ByteOrderMark, {"Zürich", "東京", "Москва"}, "서울"},
        AnyFileCase{"utf16be-Setting.ini", kUtf16BeCodePage, S::ByteOrderMark, {"Zürich", "東京", "Москва"}, "Αθήνα"},
        // Bytes that happen to be valid UTF-8, in a file that names its code page.
        AnyFileCase{"named1252-Setting.ini", 1252, S::Stored, {"MÃ¼nchen", "GenÃ¨ve", "ZÃ¼rich"}, "KÃ¶ln"}),
    [](const auto& info) {
        const std::string file = info.param.file;
        return file.substr(0, file.find('-'));
    });

// --- One command keeps the encoding it read the file in, and a write never
// changes what the next program reads the file as.

TEST(ProfileEncoding, ANamedCodePageWinsOverBytesThatLookLikeUtf8) {
    TempSettings settings("[File]\r\nCodePage=1252\r\n");
    Profile profile(settings.path());
    {
        Profile::Change change(profile);
        ASSERT_TRUE(appendCityName(profile, "MÃ¼nchen"));
        ASSERT_TRUE(writeCityRecord(profile, "MÃ¼nchen", Attr::parse("+010010100"), Rule::parse("14002010040090200")));
        ASSERT_TRUE(change.commit());
    }
    // "MÃ¼nchen" in 1252 is the bytes of "München" in UTF-8, in the list and the section alike.
    EXPECT_EQ(settings.read(), "[File]\r\nCodePage=1252\r\n\r\n[City]\r\nName=M\xC3\xBCnchen\r\n\r\n[M\xC3\xBCnchen]\r\n"
                               "Attr=+010010100\r\nRule=14002010040090200\r\n");
    Profile other(settings.path());
    EXPECT_EQ(other.encoding().codePage, 1252);
    EXPECT_EQ(cityNames(other), std::vector<std::string>{"MÃ¼nchen"});
    EXPECT_EQ(readCityAttr(other, "MÃ¼nchen"), "+010010100");
}

struct NextReaderCase {
    const char* name;
    std::string before;
    int named;  // --codepage for the writing run, 0 for none
    const char* section;
    const char* key;
    const char* value;
    std::string after;
    int readAs;  // by a program that names no code page
};

class NextReader : public ::testing::TestWithParam<NextReaderCase> {};

TEST_P(NextReader, ReadsTheFileAsTheWriterDid) {
    const NextReaderCase& c = GetParam();
    TempSettings settings(c.before);
    Profile profile(settings.path());
    profile.setCodePage(c.named);
    const int writerReads = profile.encoding().codePage;
    ASSERT_TRUE(profile.WriteProfileString(c.section, c.key, c.value));
    EXPECT_EQ(settings.read(), c.after);
    Profile next(settings.path());
    EXPECT_EQ(next.encoding().codePage, c.readAs);
    EXPECT_EQ(next.GetProfileString(c.section, c.key), c.value);
    if (c.readAs != writerReads) {
        EXPECT_TRUE(isAscii(c.value));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NextReader,
    ::testing::Values(
        NextReaderCase{"detected_stays", "[City]\r\nName=\xCC\xEE\xF1\xEA\xE2\xE0\r\n", 0, "City", "Display", "Москва",
                       "[City]\r\nName=\xCC\xEE\xF1\xEA\xE2\xE0\r\nDisplay=\xCC\xEE\xF1\xEA\xE2\xE0\r\n", 1251},
        // A name written for a run that named 1250, which the next program would
        // take for 1252 (German): the file says which it is.
        NextReaderCase{"named_for_the_run", "[City]\r\nName=Paris\r\n", 1250, "City", "Name", "Zürich",
                       "[City]\r\nName=Z\xFCrich\r\n\r\n[File]\r\nCodePage=1250\r\n", 1250},
        // ASCII written for such a run changes nothing another program reads.
        NextReaderCase{"named_ascii_only", "[City]\r\nName=Paris\r\n", 1251, "City", "Name", "Rome",
                       "[City]\r\nName=Rome\r\n", kUtf8CodePage},
        // The last name in 1252 goes: the file would be ASCII, read as UTF-8 next time.
        NextReaderCase{"last_legacy_name_goes", "[City]\r\nName=\xCC\xEE\xF1\xEA\xE2\xE0,\xCD\xEE\xE2\xEE\xF1\xE8\xE1\xE8\xF0\xF1\xEA\r\n", 0,
                       "City", "Name", "Paris", "[City]\r\nName=Paris\r\n\r\n[File]\r\nCodePage=1251\r\n", 1251},
        // A code page only guessed is never stored as if it were known: the
        // file, ASCII now, reads the same as UTF-8.
        NextReaderCase{"guess_is_not_stored", "[City]\r\nName=Z\xFCrich\r\n", 0, "City", "Name", "Paris",
                       "[City]\r\nName=Paris\r\n", kUtf8CodePage},
        NextReaderCase{"utf8_stays_utf8", "[City]\r\nName=Z\xC3\xBCrich\r\n", 0, "City", "Display", "Zürich",
                       "[City]\r\nName=Z\xC3\xBCrich\r\nDisplay=Z\xC3\xBCrich\r\n", kUtf8CodePage}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What cannot be used is said, and the file read as if it were not named.

// Names that tell a Western file (1254 reads them alike).
const std::string kWestern = "[City]\r\nName=S\xE3o Paulo,Bras\xEDlia,Gen\xE8ve,Z\xFCrich,K\xF6ln,Besan\xE7on\r\n";

struct ProblemCase {
    const char* name;
    std::string bytes;
    int named;
    int readAs;
    std::string problem;  // after "path: "
};

class EncodingProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(EncodingProblem, IsSaidWithTheFileAndTheKey) {
    const ProblemCase& c = GetParam();
    TempSettings settings(c.bytes);
    Profile profile(settings.path());
    profile.setCodePage(c.named);
    EXPECT_EQ(profile.encoding().codePage, c.readAs);
    EXPECT_EQ(profile.encodingProblem(), c.problem.empty() ? "" : settings.path().string() + ": " + c.problem);
    EXPECT_EQ(profile.readError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncodingProblem,
    ::testing::Values(
        ProblemCase{"utf8_named_for_legacy_bytes", kWestern + "[File]\r\nCodePage=65001\r\n", 0, 1252,
                    "[File] CodePage=65001 names UTF-8, but the file is not valid UTF-8, so it is read as if it named no "
                    "code page"},
        ProblemCase{"unknown_page", "[City]\r\nName=Z\xC3\xBCrich\r\n[File]\r\nCodePage=1234\r\n", 0, kUtf8CodePage,
                    "[File] CodePage=1234 names no code page this program reads (" + codePageArgumentValues() +
                        "), so the file is read as if it named none"},
        ProblemCase{"not_a_number", "[File]\r\nCodePage=latin1\r\n", 0, kUtf8CodePage,
                    "[File] CodePage=latin1 names no code page this program reads (" + codePageArgumentValues() +
                        "), so the file is read as if it named none"},
        ProblemCase{"utf8_named_for_the_run", kWestern, kUtf8CodePage, 1252,
                    "--codepage 65001 names UTF-8, but the file is not valid UTF-8, so it is read as if no code page "
                    "were named"},
        ProblemCase{"utf8_named_for_utf8", "[City]\r\nName=Z\xC3\xBCrich\r\n[File]\r\nCodePage=65001\r\n", 0,
                    kUtf8CodePage, ""},
        ProblemCase{"zero_is_detect", kWestern + "[File]\r\nCodePage=0\r\n", 0, 1252, ""},
        // Too little to tell: said, with the code pages it may be in.
        ProblemCase{"in_doubt", "[City]\r\nName=Plze\xF2\r\n", 0, 1250,
                    "its names may be read wrong: they fit Windows-1250 (Central European), Windows-1251 (Cyrillic), "
                    "Windows-1257 (Baltic) or 5 others about as well. Name the code page with the window's "
                    "Encoding... button, or with --codepage N (a change made so keeps it in the file as [File] "
                    "CodePage)."}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
    const char* name;
    std::string bytes;
    std::string reason;
};

class Undecodable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Undecodable, IsRefusedAndNeverWritten) {
    const UnreadableCase& c = GetParam();
    TempSettings settings(c.bytes);
    Profile profile(settings.path());
    const std::string error = settings.path().string() + ": it cannot be read as text: " + c.reason;
    EXPECT_EQ(profile.readError(), error);
    EXPECT_EQ(profile.GetProfileString("City", "Name", "none"), "none");
    EXPECT_EQ(profile.WriteProfileString("City", "Name", "Paris").error, error);
    EXPECT_EQ(settings.read(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Undecodable,
    ::testing::Values(
        UnreadableCase{"odd_length", std::string("\xFF\xFE[\0S\0]", 7), "it is marked as UTF-16 but holds an odd number of bytes"},
        UnreadableCase{"unpaired_surrogate", std::string("\xFF\xFE[\0\x00\xD8]\0", 8),
                       "it is marked as UTF-16 but holds half a character (an unpaired surrogate) at byte 4"},
        UnreadableCase{"utf32", std::string("\xFF\xFE\0\0[\0\0\0", 8),
                       "it is UTF-32 text, which settings files are never written in"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorlane
