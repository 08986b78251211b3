// A change's keys spliced into the file in one pass give the same bytes as
// setting them one at a time, whatever the file's line breaks, sections and
// letter case.

#include "ini_edits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ini_document.h"

namespace quorlane {
namespace {

// One assignment to apply: the section and key as typed, letter case included, and the value.
struct Set {
    std::string section, key, value;
};

// Each set reparses the bytes the previous set produced, so every later set sees the earlier ones
// exactly as one key-by-key edit would.
std::string oneByOne(std::string bytes, const std::vector<Set>& sets) {
    for (const Set& s : sets) bytes = *IniDocument(bytes).withValue(s.section, s.key, s.value);
    return bytes;
}

// The same section and key spelling is passed twice to set. All sets go into one IniEdits, which
// withEdits then splices into the untouched original bytes in a single pass.
std::string inOnePass(const std::string& bytes, const std::vector<Set>& sets) {
    IniEdits edits;
    for (const Set& s : sets) edits.set(s.section, s.key, s.section, s.key, s.value);
    return IniDocument(bytes).withEdits(edits);
}

struct EditCase {
    const char* name;
    std::string before;
    std::vector<Set> sets;
    std::string after;
};

class InOnePass : public ::testing::TestWithParam<EditCase> {};

// Both paths are held to the same expected bytes, so a failure shows which of them strayed, not
// only that they differ.
TEST_P(InOnePass, GivesTheBytesOfSettingKeysOneByOne) {
    const EditCase& c = GetParam();
    EXPECT_EQ(inOnePass(c.before, c.sets), c.after);
    EXPECT_EQ(oneByOne(c.before, c.sets), c.after);
}

// In the first case "s"/"K" rewrites k=1 in place despite the case, and n and m go after j but
// before the blank line, with CR LF like the file. In the second, the file lacks a final break, so
// one is added before j, and new sections follow in the order they were first set, with "b"
// joining B. In the last, values with edge spaces or quotes come out quoted after the kept byte
// order mark.
INSTANTIATE_TEST_SUITE_P(
    Table, InOnePass,
    ::testing::Values(
        EditCase{"values_and_new_keys_of_one_section", "[S]\r\nk=1\r\nj=2\r\n\r\n[T]\r\n",
                 {{"S", "j", "3"}, {"S", "n", "4"}, {"s", "K", "5"}, {"S", "m", "6"}},
                 "[S]\r\nk=5\r\nj=3\r\nn=4\r\nm=6\r\n\r\n[T]\r\n"},
        EditCase{"new_sections_in_order_first_set", "[S]\nk=1",
                 {{"B", "x", "1"}, {"S", "j", "2"}, {"A", "y", "3"}, {"b", "z", "4"}},
                 "[S]\nk=1\nj=2\n\n[B]\nx=1\nz=4\n\n[A]\ny=3\n"},
        EditCase{"last_value_first_spelling", "", {{"S", "Key", "1"}, {"s", "KEY", "2"}}, "[S]\nKey=2\n"},
        EditCase{"value_of_last_line_and_key_after_it", "[S]\nk=", {{"S", "k", "v"}, {"S", "j", "w"}},
                 "[S]\nk=v\nj=w"},
        EditCase{"lone_cr_before_lf", "[S]\rk=1\n\n[T]\r", {{"S", "j", "2"}, {"S", "i", "3"}},
                 "[S]\rk=1\nj=2\r\ni=3\r\n\n[T]\r"},
        EditCase{"byte_order_mark", "\xEF\xBB\xBF", {{"S", "k", " x "}, {"T", "j", "'y'"}},
                 "\xEF\xBB\xBF[S]\nk=\" x \"\n\n[T]\nj=\"'y'\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Random files of one kind of line break give the same bytes either way;
// files that mix them (a lone CR at the end of an LF file, say) the same
// keys and values, though an appended line may then join a lone CR into CR LF.
TEST(IniEdits, RandomChangesGiveTheSameFileEitherWay) {
    // The pieces include a header without a closing bracket, a header differing only in case, a
    // comment, and empty and blank lines, so odd lines are mixed in with the keys.
    const std::vector<std::string> pieces = {"[A]", "[b]", "[C]", "k=1", "K = 2 ", "j=", "; note", "", " ",
                                             "[A", "x=\"q\"", "[a]"};
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r"};
    const std::vector<std::string> names = {"A", "a", "B", "C", "D", "e"};
    const std::vector<std::string> keys = {"k", "K", "j", "x", "new", "New"};
    // A fixed seed makes all 6000 rounds the same on every run, so a reported round number can be
    // replayed.
    std::mt19937 random(20);
    for (int round = 0; round < 6000; ++round) {
        const bool mixed = round % 2 == 1;
        const std::string& only = breaks[random() % breaks.size()];
        std::string file;
        const int lines = int(random() % 9);
        for (int i = 0; i < lines; ++i) {
            file += pieces[random() % pieces.size()];
            // The last line gets a break only half the time, so files both with and without a
            // final break occur.
            if (i + 1 < lines || random() % 2) file += mixed ? breaks[random() % breaks.size()] : only;
        }
        std::vector<Set> sets;
        const int count = 1 + int(random() % 6);
        for (int i = 0; i < count; ++i)
            sets.push_back({names[random() % names.size()], keys[random() % keys.size()], std::to_string(random() % 100)});
        const std::string batch = inOnePass(file, sets), sequential = oneByOne(file, sets);
        if (!mixed) {
            ASSERT_EQ(batch, sequential) << "round " << round << " file '" << file << "'";
            continue;
        }
        // For mixed files the bytes may differ, so both results are reparsed and compared by
        // lookup over every name and key pair, including names and keys that no piece contains.
        const IniDocument a(batch), b(sequential);
        for (const std::string& section : names)
            for (const std::string& key : keys)
                ASSERT_EQ(a.find(section, key), b.find(section, key)) << "round " << round << " file '" << file << "'";
    }
}

// find ignores letter case in section and key and gives the value of the last set; touches reports
// a section with any edit in it; clear returns the edits to empty.
TEST(IniEdits, FindsTheLastValueSetByAnySpelling) {
    IniEdits edits;
    EXPECT_TRUE(edits.empty());
    edits.set("City", "Name", "City", "Name", "Paris");
    edits.set("CITY", "name", "CITY", "name", "Rome");
    ASSERT_NE(edits.find("city", "NAME"), nullptr);
    EXPECT_EQ(*edits.find("city", "NAME"), "Rome");
    EXPECT_EQ(edits.find("City", "Display"), nullptr);
    EXPECT_TRUE(edits.touches("city"));
    edits.clear();
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(edits.find("City", "Name"), nullptr);
}

}  // namespace
}  // namespace quorlane
