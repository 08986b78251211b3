#include "text_codec.h"

#include <gtest/gtest.h>

#include <algorithm>


#include "case_name.h"
#include "code_page_guess.h"
#include "name_case.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

std::string fixture(const std::string& name) { return test::fixture("encodings/" + name); }

std::string ini(const std::string& names) {
    return "[City]\r\nName=" + names + "\r\n\r\n[Send]\r\nCom=1\r\n";
}

// How sure the guess is meant to be: never sure and wrong.
enum class Guess {
    Sure,       // the code page, and no other
    Likeliest,  // the likeliest of a few
    Among,      // one of a few: the file is in doubt
    Doubt,      // in doubt, whichever reads likeliest
};

struct DetectCase {
    const char* name;
    std::string bytes;
    int codePage;
    Guess guess;
};

class Detect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detect, FindsTheCodePageTheNamesWereWrittenIn) {
    const DetectCase& c = GetParam();
    const CodePageGuess guess = guessCodePage(c.bytes);
    std::vector<int> candidates;
    for (const auto& candidate : guess.candidates) candidates.push_back(candidate.codePage);
    if (c.guess == Guess::Doubt) {
        EXPECT_FALSE(guess.sure());
        return;
    }
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), c.codePage), candidates.end()) << ::testing::PrintToString(candidates);
    if (guess.sure()) {
        EXPECT_EQ(guess.codePage(), c.codePage);
    }
    if (c.guess == Guess::Sure) {
        EXPECT_TRUE(guess.sure()) << ::testing::PrintToString(candidates);
    }
    if (c.guess != Guess::Among) {
        EXPECT_EQ(guess.codePage(), c.codePage) << ::testing::PrintToString(candidates);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Detect,
    ::testing::Values(
        DetectCase{"western_fixture", fixture("cp1252-Setting.ini"), 1252, Guess::Likeliest},
        DetectCase{"japanese_fixture", fixture("cp932-Setting.ini"), 932, Guess::Sure},
        DetectCase{"simplified_chinese_fixture", fixture("cp936-Setting.ini"), 936, Guess::Sure},
        DetectCase{"traditional_chinese_fixture", fixture("cp950-Setting.ini"), 950, Guess::Sure},
        DetectCase{"one_western_name", ini("Paris,Z\xFCrich"), 1252, Guess::Likeliest},
        DetectCase{"central_european", ini("Praha,Plze\xF2,\xDAst\xED nad Labem,\xA3\xF3" "d\x9F"), 1250, Guess::Sure},
        DetectCase{"cyrillic", ini("\xCC\xEE\xF1\xEA\xE2\xE0,\xCD\xEE\xE2\xEE\xF1\xE8\xE1\xE8\xF0\xF1\xEA"), 1251, Guess::Sure},
        DetectCase{"one_japanese_name", ini("\x94\x5C\x91\xE3"), 932, Guess::Likeliest},
        DetectCase{"one_traditional_chinese_name", ini("\xB3\x5C\xA9\xF7"), 950, Guess::Likeliest},
        DetectCase{"korean", ini("\xBC\xAD\xBF\xEF,\xBA\xCE\xBB\xEA"), 949, Guess::Sure},
        // Bytes that are no text: in doubt, whatever reads likeliest.
        DetectCase{"binary_bytes_are_in_doubt", ini(std::string("\xFF\xFE\x80\x01\x9C\xAA\xFE\x81", 8)), 0, Guess::Doubt},
        DetectCase{"thai_fixture", fixture("cp874-Setting.ini"), 874, Guess::Sure},
        DetectCase{"central_european_fixture", fixture("cp1250-Setting.ini"), 1250, Guess::Sure},
        DetectCase{"cyrillic_fixture", fixture("cp1251-Setting.ini"), 1251, Guess::Sure},
        DetectCase{"greek_fixture", fixture("cp1253-Setting.ini"), 1253, Guess::Sure},
        DetectCase{"turkish_fixture", fixture("cp1254-Setting.ini"), 1254, Guess::Likeliest},
        DetectCase{"hebrew_fixture", fixture("cp1255-Setting.ini"), 1255, Guess::Sure},
        DetectCase{"arabic_fixture", fixture("cp1256-Setting.ini"), 1256, Guess::Sure},
        DetectCase{"baltic_fixture", fixture("cp1257-Setting.ini"), 1257, Guess::Sure},
        DetectCase{"vietnamese_fixture", fixture("cp1258-Setting.ini"), 1258, Guess::Sure},
        DetectCase{"korean_fixture", fixture("cp949-Setting.ini"), 949, Guess::Sure},
        // Each letter of these is a French one in 1252 too (î, â, û).
        DetectCase{"latvian", ini("R\xEEga,Liep\xE2ja,J\xFBrmala"), 1257, Guess::Sure},
        DetectCase{"estonian", ini("P\xE4rnu,V\xF5ru,Kohtla-J\xE4rve"), 1257, Guess::Likeliest},
        // Plzeň, České Budějovice, Győr, Trenčín: every word is Western in 1252 too.
        DetectCase{"czech_hungarian_slovak", ini("Plze\xF2,\xC8" "esk\xE9 Bud\xECjovice,Gy\xF5r,Tren\xE8\xEDn"), 1250, Guess::Sure},
        DetectCase{"german_stays_western", ini("Z\xFCrich,M\xFCnchen,K\xF6ln,D\xFCsseldorf"), 1252, Guess::Among},
        DetectCase{"french_stays_western", ini("Orl\xE9" "ans,Besan\xE7on,N\xEEmes"), 1252, Guess::Among},
        DetectCase{"spanish_stays_western", ini("M\xE1laga,C\xF3rdoba,Le\xF3n,A Coru\xF1" "a"), 1252, Guess::Likeliest},
        // One short name says too little: in doubt, never read as another script without a word
        // (台北 once read as Thai, Rīga as "Rîga", Πάτρα as Cyrillic, Plzeň as "Plzeò").
        DetectCase{"taipei", ini("\xA5\x78\xA5\x5F"), 950, Guess::Among},
        DetectCase{"riga", ini("R\xEEga"), 1257, Guess::Among},
        DetectCase{"patra", ini("\xD0\xDC\xF4\xF1\xE1"), 1253, Guess::Among},
        DetectCase{"plzen", ini("Plze\xF2"), 1250, Guess::Among}),
    test::caseName);

TEST(TextCodec, DecodesAndEncodesNamesOfEachCodePage) {
    const struct {
        int codePage;
        std::string bytes;
        const char* text;
    } cases[] = {
        {1252, "Z\xFCrich", "Zürich"},      {1252, "S\xE3o Paulo", "São Paulo"},
        {1250, "Plze\xF2", "Plzeň"},       {1251, "\xCC\xEE\xF1\xEA\xE2\xE0", "Москва"},
        {932, "\x94\x5C\x91\xE3", "能代"},  {932, "\x89]\x93\xEC", "云南"},
        {936, "\xD0\xED\xB2\xFD", "许昌"},  {950, "\xB3\x5C\xA9\xF7", "許昌"},
        {949, "\xBC\xAD\xBF\xEF", "서울"},
        {1253, "\xC1\xE8\xDE\xED\xE1", "Αθήνα"}, {1254, "\xDDstanbul", "İstanbul"},
        {1257, "\xD0iauliai", "Šiauliai"},      {874, "\xC0\xD9\xE0\xA1\xE7\xB5", "ภูเก็ต"},
        // Vietnamese tones are written as combining marks after a letter 1258 holds.
        {1258, "H\xE0 N\xF4\xF2i", "Hà Nội"},  {1258, "Hu\xEA\xEC", "Huế"},
    };
    for (const auto& c : cases) {
        const auto codec = TextCodec::forCodePage(c.codePage);
        ASSERT_TRUE(codec) << c.codePage;
        EXPECT_EQ(codec->decode(c.bytes), c.text) << c.codePage;
        EXPECT_EQ(codec->encode(c.text), c.bytes) << c.codePage;
    }
}

TEST(TextCodec, EveryByteSurvivesAReadAndAWrite) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    for (int page : TextCodec::supportedCodePages()) {
        const auto codec = TextCodec::forCodePage(page);
        ASSERT_TRUE(codec) << page;
        const std::optional<std::string> again = codec->encode(codec->decode(all));
        ASSERT_TRUE(again) << TextCodec::describe(page);
        if (!codec->multiByte()) {
            EXPECT_EQ(*again, all) << TextCodec::describe(page);
        } else {
            // A few double-byte characters have two codes (932's NEC and IBM
            // extensions, say); they come back as the code Windows writes,
            // which reads as the same text.
            EXPECT_EQ(codec->decode(*again), codec->decode(all)) << TextCodec::describe(page);
        }
    }
    for (const char* file : {"cp874-Setting.ini", "cp1250-Setting.ini", "cp1251-Setting.ini", "cp1252-Setting.ini",
                             "cp1253-Setting.ini", "cp1254-Setting.ini", "cp1255-Setting.ini", "cp1256-Setting.ini",
                             "cp1257-Setting.ini", "cp1258-Setting.ini", "cp932-Setting.ini", "cp936-Setting.ini",
                             "cp949-Setting.ini", "cp950-Setting.ini"}) {
        const std::string bytes = fixture(file);
        const auto codec = TextCodec::forCodePage(guessCodePage(bytes).codePage());
        EXPECT_EQ(codec->encode(codec->decode(bytes)), bytes) << file;
    }
}

// Windows reads a byte below 80 as that ASCII character in every code page,
// whatever stands next to it; so must a file's other readers and we.
TEST(TextCodec, AsciiBytesAreThemselvesBesideAnyText) {
    const struct {
        int codePage;
        std::string word;
    } cases[] = {
        {874, "\xC0\xD9\xE0\xA1\xE7\xB5"}, {932, "\x94\x5C\x91\xE3"}, {936, "\xD0\xED\xB2\xFD"},
        {949, "\xBC\xAD\xBF\xEF"},         {950, "\xB3\x5C\xA9\xF7"}, {1250, "Plze\xF2"},
        {1251, "\xCC\xEE\xF1\xEA\xE2\xE0"}, {1252, "Z\xFCrich"},        {1253, "\xC1\xE8\xDE\xED\xE1"},
        {1254, "\xDDstanbul"},               {1255, "\xFA\xEC \xE0\xE1\xE9\xE1"}, {1256, "\xC7\xE1\xDE\xC7\xE5\xD1\xC9"},
        {1257, "\xD0iauliai"},               {1258, "H\xE0 N\xF4\xF2i"},
    };
    for (const auto& c : cases) {
        const auto codec = TextCodec::forCodePage(c.codePage);
        ASSERT_TRUE(codec) << c.codePage;
        const std::string word = codec->decode(c.word);
        for (int b = 0; b < 0x80; ++b) {
            const std::string ascii(1, char(b));
            EXPECT_EQ(codec->decode(ascii), ascii) << c.codePage << " byte " << b;
            EXPECT_EQ(codec->decode(c.word + ascii), word + ascii) << c.codePage << " byte " << b;
            EXPECT_EQ(codec->encode(word + ascii), c.word + ascii) << c.codePage << " byte " << b;
            EXPECT_EQ(codec->encode(ascii + word), ascii + c.word) << c.codePage << " byte " << b;
        }
    }
}

TEST(TextCodec, RefusesWhatWouldNotReadBackTheSame) {
    std::string missing;
    // U+10FE41 stands for a byte 1252 cannot read; "A" is one it can.
    EXPECT_FALSE(TextCodec::forCodePage(1252)->encode("x\xF4\x8F\xB9\x81", &missing));
    EXPECT_EQ(missing, "\xF4\x8F\xB9\x81");
    const auto western = TextCodec::forCodePage(1252);
    EXPECT_EQ(western->encode(western->decode("\x81")), "\x81");  // one it cannot read comes back as it was
}

TEST(TextCodec, ReadsAndWritesUtf16) {
    const std::string text = "\xEF\xBB\xBF[City]\r\nName=Zürich,東京,𝄞\r\n";
    for (bool bigEndian : {false, true}) {
        const std::string bytes = utf8ToUtf16(text, bigEndian);
        EXPECT_EQ(bytes.substr(0, 2), bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        EXPECT_EQ(utf16ToUtf8(bytes, bigEndian), text);
    }
    std::string problem;
    EXPECT_FALSE(utf16ToUtf8(std::string("\xFF\xFE\x00\xDC", 4), false, &problem));
    EXPECT_EQ(problem, "it is marked as UTF-16 but holds half a character (an unpaired surrogate) at byte 2");
}

TEST(TextCodec, RefusesTextTheCodePageCannotHold) {
    std::string missing;
    EXPECT_FALSE(TextCodec::forCodePage(1252)->encode("Noshiro 能代", &missing));
    EXPECT_EQ(missing, "能");
    EXPECT_FALSE(TextCodec::forCodePage(932)->encode("Łódź", &missing));
    EXPECT_EQ(missing, "Ł");
    // No "best fit": ü is not quietly written as u.
    EXPECT_FALSE(TextCodec::forCodePage(1251)->encode("Zürich"));
    EXPECT_EQ(TextCodec::utf8()->encode("能代 Zürich"), "能代 Zürich");
}

TEST(TextCodec, StepsOverWholeDoubleByteCharacters) {
    const auto sjis = TextCodec::forCodePage(932);
    const std::string name = "[\x94\x5C\x91\xE3]\x89]";  // [能代]云 with 云's second byte "]"
    EXPECT_EQ(sjis->charLength(name, 0), 1u);
    EXPECT_EQ(sjis->charLength(name, 1), 2u);
    EXPECT_EQ(sjis->charLength(name, 3), 2u);
    EXPECT_EQ(sjis->charLength(name, 5), 1u);
    EXPECT_EQ(sjis->charLength(name, 6), 2u);
    EXPECT_EQ(sjis->charLength("\x81 ", 0), 1u);  // a lead byte without its second byte
    EXPECT_EQ(TextCodec::forCodePage(1252)->charLength("\xFC]", 0), 1u);
}

TEST(TextCodec, TellsUtf8FromOtherBytes) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xEF\xBB\xBFZ\xC3\xBCrich 能代"));
    EXPECT_FALSE(isValidUtf8("Z\xFCrich"));
    EXPECT_FALSE(isValidUtf8("\xC3"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_EQ(TextCodec::describe(932), "Windows-932 (Japanese)");
    EXPECT_EQ(TextCodec::forCodePage(1234), nullptr);
}

TEST(NameCase, IgnoresTheCaseOfEveryLetter) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Paris", "PARIS", true},      {"Zürich", "ZÜRICH", true},    {"Łódź", "ŁÓDŹ", true},
        {"Москва", "МОСКВА", true},    {"Αθήνα", "ΑΘΉΝΑ", true},      {"能代", "能代", true},
        {"Paris", "Pari", false},      {"Zürich", "Zurich", false},   {"straße", "STRASSE", false},
        {"\xFC", "\xDC", false},  // bytes that are no UTF-8 compare as they are
        {"\xFC", "\xFC", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameName(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(foldName(c.a) == foldName(c.b), c.same) << c.a << " / " << c.b;
        if (c.same) {
            EXPECT_EQ(NoCaseHash{}(c.a), NoCaseHash{}(c.b)) << c.a;
        }
    }
}

}  // namespace
}  // namespace quorlane
