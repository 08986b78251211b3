// The command line's line-at-a-time stream: when a line not ended yet goes
// on, what each piece is shaped into, and how the stream ends.

#include "line_stream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorlane {
namespace {

// Marks each piece so the test sees where the stream cut the text and
// whether it knew the piece started a line.
std::string marked(std::string_view text, bool lineStart) { return (lineStart ? "[" : "(") + std::string(text) + ")"; }

struct Case {
    const char* name;
    LineStream::OpenLine openLine;
    bool endOpenLine;
    const char* afterWrite;  // after "one\ntw" and 'o'
    const char* afterFlush;
    const char* atEnd;       // after "!" and the stream's end
};

class LineStreamTest : public ::testing::TestWithParam<Case> {};

TEST_P(LineStreamTest, OpenLineGoesOnAsAskedAndEndsAsAsked) {
    const Case& c = GetParam();
    std::ostringstream target;
    {
        LineStream out(target, {marked, c.openLine, c.endOpenLine});
        out << "one\ntw" << 'o';
        EXPECT_EQ(target.str(), c.afterWrite);
        out << std::flush;
        EXPECT_EQ(target.str(), c.afterFlush);
        out << "!";
    }
    EXPECT_EQ(target.str(), c.atEnd);
}

using O = LineStream::OpenLine;
INSTANTIATE_TEST_SUITE_P(
    Ways, LineStreamTest,
    ::testing::Values(Case{"AtOnce", O::AtOnce, true, "[one\n)[tw)(o)", "[one\n)[tw)(o)", "[one\n)[tw)(o)(!)(\n)"},
                      Case{"AtFlush", O::AtFlush, false, "[one\n)", "[one\n)[two)", "[one\n)[two)(!)"},
                      Case{"Whole", O::Whole, false, "[one\n)", "[one\n)", "[one\n)[two!)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineStream, NothingWrittenGivesNothing) {
    std::ostringstream target;
    { LineStream out(target, {marked, LineStream::OpenLine::AtOnce, true}); }
    EXPECT_EQ(target.str(), "");
}

}  // namespace
}  // namespace quorlane
