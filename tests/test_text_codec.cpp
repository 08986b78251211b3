#include "text_codec.h"

#include <gtest/gtest.h>


#include "case_name.h"
#include "name_case.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

std::string fixture(const std::string& name) { return test::fixture("encodings/" + name); }

std::string ini(const std::string& names) {
    return "[City]\r\nName=" + names + "\r\n\r\n[Send]\r\nCom=1\r\n";
}

struct DetectCase {
    const char* name;
    std::string bytes;
    int codePage;
};

class Detect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detect, FindsTheCodePageTheNamesWereWrittenIn) {
    EXPECT_EQ(detectCodePage(GetParam().bytes), GetParam().codePage);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Detect,
    ::testing::Values(
        DetectCase{"western_fixture", fixture("cp1252-Setting.ini"), 1252},
        DetectCase{"japanese_fixture", fixture("cp932-Setting.ini"), 932},
        DetectCase{"simplified_chinese_fixture", fixture("cp936-Setting.ini"), 936},
        DetectCase{"traditional_chinese_fixture", fixture("cp950-Setting.ini"), 950},
        DetectCase{"one_western_name", ini("Paris,Z\xFCrich"), 1252},
        DetectCase{"central_european", ini("Praha,Plze\xF2,\xDAst\xED nad Labem,\xA3\xF3" "d\x9F"), 1250},
        DetectCase{"cyrillic", ini("\xCC\xEE\xF1\xEA\xE2\xE0,\xCD\xEE\xE2\xEE\xF1\xE8\xE1\xE8\xF0\xF1\xEA"), 1251},
        DetectCase{"one_japanese_name", ini("\x94\x5C\x91\xE3"), 932},
        DetectCase{"one_traditional_chinese_name", ini("\xB3\x5C\xA9\xF7"), 950},
        DetectCase{"korean", ini("\xBC\xAD\xBF\xEF,\xBA\xCE\xBB\xEA"), 949},
        DetectCase{"binary_bytes_fall_back_to_western", ini(std::string("\xFF\xFE\x80\x01\x9C\xAA\xFE\x81", 8)), 1252}),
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
    for (const char* file : {"cp1252-Setting.ini", "cp932-Setting.ini", "cp936-Setting.ini", "cp950-Setting.ini"}) {
        const std::string bytes = fixture(file);
        const auto codec = TextCodec::forCodePage(detectCodePage(bytes));
        EXPECT_EQ(codec->encode(codec->decode(bytes)), bytes) << file;
    }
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
