// What a settings file's bytes are read as, in order of precedence: a
// byte-order mark, the code page named for the run, the one named in the
// file, UTF-8 when the bytes are valid UTF-8, the one this run read the file
// in before, the one detected.

#include "encoding_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "temp_settings.h"
#include "text_codec.h"

namespace quorlane {
namespace {

using Source = FileEncoding::Source;

// 能 in code page 932, two Latin letters in 1252.
const std::string kLegacy = "[City]\r\nName=\x94\x5C\r\n";
const std::string kLegacyNaming932 = kLegacy + "[File]\r\nCodePage=932\r\n";

struct DecisionCase {
    const char* name;
    std::string bytes;
    int named;
    std::optional<FileEncoding> previous;
    FileEncoding expected;
};

class EncodingDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(EncodingDecision, DecidesAndParsesInThatCodePage) {
    const DecisionCase& c = GetParam();
    const DecidedFile decided = decideEncoding(c.bytes, c.named, c.previous ? &*c.previous : nullptr);
    EXPECT_EQ(decided.encoding.codePage, c.expected.codePage);
    EXPECT_EQ(decided.encoding.source, c.expected.source);
    EXPECT_EQ(decided.encoding.utf8Text, c.expected.utf8Text);
    // The parse kept is the one in the code page decided, every byte as it
    // was (UTF-16: its text, as UTF-8).
    if (decided.encoding.utf16()) {
        EXPECT_EQ(decided.document.bytes(), utf16ToUtf8(c.bytes, c.expected.codePage == kUtf16BeCodePage));
        EXPECT_EQ(decided.utf16Bytes, c.bytes);
        return;
    }
    EXPECT_EQ(decided.document.codec().codePage(), c.expected.codePage);
    EXPECT_EQ(decided.document.bytes(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncodingDecision,
    ::testing::Values(
        DecisionCase{"utf8_text", "[S]\nk=Z\xC3\xBCrich\n", 0, std::nullopt, {kUtf8CodePage, Source::Utf8, true}},
        // A code page named wins over bytes that happen to be valid UTF-8.
        DecisionCase{"named_beats_utf8_text", "[S]\nk=Z\xC3\xBCrich\n[File]\nCodePage=1252\n", 932,
                     FileEncoding{1251, Source::Detected}, {932, Source::Named, false}},
        DecisionCase{"stored_beats_utf8_text", "[S]\nk=M\xC3\xBCnchen\n[File]\nCodePage=1252\n", 0, std::nullopt,
                     {1252, Source::Stored, false}},
        DecisionCase{"byte_order_mark", "\xEF\xBB\xBF[S]\nk=v\n", 932, std::nullopt, {kUtf8CodePage, Source::Utf8, true}},
        DecisionCase{"ascii", "[S]\nk=v\n", 0, std::nullopt, {kUtf8CodePage, Source::Utf8, false}},
        DecisionCase{"ascii_kept_from_before_is_still_utf8", "[S]\nk=v\n", 0, FileEncoding{932, Source::Detected},
                     {kUtf8CodePage, Source::Utf8, false}},
        DecisionCase{"ascii_named", "[S]\nk=v\n", 932, std::nullopt, {932, Source::Named, false}},
        DecisionCase{"ascii_naming_utf8", "[File]\nCodePage=65001\n", 0, std::nullopt, {kUtf8CodePage, Source::Stored, false}},
        DecisionCase{"ascii_naming_unknown_page", "[File]\nCodePage=12345\n", 0, std::nullopt,
                     {kUtf8CodePage, Source::Utf8, false}},
        DecisionCase{"stored", kLegacyNaming932, 0, std::nullopt, {932, Source::Stored, false}},
        DecisionCase{"named_beats_stored", kLegacyNaming932, 1252, std::nullopt, {1252, Source::Named, false}},
        DecisionCase{"stored_beats_before", kLegacyNaming932, 0, FileEncoding{1251, Source::Detected},
                     {932, Source::Stored, false}},
        DecisionCase{"kept_from_before", kLegacy, 0, FileEncoding{1251, Source::Detected}, {1251, Source::Detected, false}},
        DecisionCase{"utf8_before_is_not_kept", "[S]\r\nk=caf\xE9\r\n", 0, FileEncoding{kUtf8CodePage, Source::Utf8},
                     {1252, Source::Detected, false}},
        DecisionCase{"detected", test::fixture("encodings/cp932-Setting.ini"), 0, std::nullopt,
                     {932, Source::Detected, false}},
        DecisionCase{"detected_greek", test::fixture("encodings/cp1253-Setting.ini"), 0, std::nullopt,
                     {1253, Source::Detected, false}},
        // The byte-order mark settles it, whatever is named.
        DecisionCase{"utf16_little_endian", std::string("\xFF\xFE[\0S\0]\0", 8), 932, std::nullopt,
                     {kUtf16LeCodePage, Source::ByteOrderMark, true}},
        DecisionCase{"utf16_big_endian", std::string("\xFE\xFF\0[\0S\0]", 8), 0, std::nullopt,
                     {kUtf16BeCodePage, Source::ByteOrderMark, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorlane
