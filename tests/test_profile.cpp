/*
 * Checks Profile, which reads and writes INI-style settings files, using TempSettings files in a
 * temporary folder. The read table fixes how section and key names, blanks, quotes, comments, line
 * ends and non-text bytes are parsed. The write table compares the whole file text before and
 * after one WriteProfileString call, so it shows exactly which line changes or where a new key or
 * section lands. Other tests cover integer parsing and clamping, refused names and values, files
 * changed behind the Profile, an injected FileWriter, permissions and symlinks, and failed writes
 * that must leave the folder untouched.
 */
#include "profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "case_name.h"
#include "temp_settings.h"
#include "unprivileged.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using test::TempSettings;

// One row of the read table: the file text written before the Profile is opened, the section and
// key looked up, and the string GetProfileString must return.
struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;  // default is "<def>"
};

// Each ReadCase becomes its own test, named by test::caseName from the row.
class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

// The default "<def>" cannot come from any file in the table, so an expected "<def>" means the key
// was not found, which is different from a found empty value as in empty_value.
TEST_P(ProfileRead, ReadsValueOrDefault) {
    const ReadCase& c = GetParam();
    TempSettings settings(c.file);
    Profile profile(settings.path());
    EXPECT_EQ(profile.GetProfileString(c.section, c.key, "<def>"), c.expected);
}

// The rows fix these rules: section and key names match without regard to case, also beyond ASCII;
// blanks around names and values are dropped; one matching pair of quotes is stripped; a line
// starting with ";" is a comment even when indented; a value keeps later "=" and ";"; CR, LF and
// CRLF all end a line; lines before any section or without "=" are ignored; and the first of two
// duplicate keys or sections wins, so the later duplicate section's keys are not seen at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    ::testing::Values(
        ReadCase{"plain", "[City]\nName=Paris\n", "City", "Name", "Paris"},
        ReadCase{"section_case", "[CITY]\nName=Paris\n", "city", "Name", "Paris"},
        ReadCase{"key_case", "[City]\nNAME=Paris\n", "City", "name", "Paris"},
        ReadCase{"non_ascii_case_folds", "[\xC3\xA9t\xC3\xA9]\nk=v\n", "\xC3\x89T\xC3\x89", "k", "v"},
        ReadCase{"section_ends_at_first_bracket", "[A]b]\nk=v\n", "A", "k", "v"},
        ReadCase{"blanks_around_names", " \t[ City ] \n \tName\t = Paris \t\n", "City", "Name", "Paris"},
        ReadCase{"double_quotes_removed", "[S]\nk=\" two words \"\n", "S", "k", " two words "},
        ReadCase{"single_quotes_removed", "[S]\nk='x'\n", "S", "k", "x"},
        ReadCase{"only_one_pair_removed", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        ReadCase{"mismatched_quotes_kept", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
        ReadCase{"lone_quote_kept", "[S]\nk=\"\n", "S", "k", "\""},
        ReadCase{"comment_line", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
        ReadCase{"indented_comment", "[S]\n  ;k=1\n", "S", ";k", "<def>"},
        ReadCase{"no_inline_comment", "[S]\nk=1 ; note\n", "S", "k", "1 ; note"},
        ReadCase{"value_keeps_equals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        ReadCase{"empty_value", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"key_before_first_section", "k=1\n[S]\n", "S", "k", "<def>"},
        ReadCase{"line_without_equals", "[S]\nk\n", "S", "k", "<def>"},
        ReadCase{"cr_line_ends", "[S]\rk=1\rj=2\r", "S", "j", "2"},
        ReadCase{"crlf_line_ends", "[S]\r\nk=1\r\nj=2\r\n", "S", "k", "1"},
        ReadCase{"no_final_line_break", "[S]\nk=last", "S", "k", "last"},
        ReadCase{"first_duplicate_key_wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        ReadCase{"first_duplicate_section_wins", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "j", "<def>"},
        ReadCase{"later_section_not_mixed_in", "[S]\nk=1\n[T]\nk=2\n", "T", "k", "2"},
        ReadCase{"missing_section", "[S]\nk=1\n", "T", "k", "<def>"},
        ReadCase{"missing_key", "[S]\nk=1\n", "S", "j", "<def>"},
        ReadCase{"bom_not_part_of_name", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
        // Bytes that are no text are read, in the code page they fit best
        // (Cyrillic "яюЂ" here), and never dropped.
        ReadCase{"binary_bytes_read_as_they_fit_best", "[S]\nk=\xFF\xFE\x80\n", "S", "k", "\xD1\x8F\xD1\x8E\xD0\x82"},
        ReadCase{"long_value_not_cut", "[S]\nk=" + std::string(10000, 'x') + "\n", "S", "k", std::string(10000, 'x')}),
    test::caseName);

// With no file on disk every read returns its default, and neither the constructor nor the reads
// create the file, so both exists() checks stay false.
TEST(Profile, MissingFileGivesDefaults) {
    TempSettings settings;
    Profile profile(settings.path());
    EXPECT_EQ(profile.GetProfileString("City", "Name", "d"), "d");
    EXPECT_EQ(profile.GetProfileInt("Send", "Com", 1), 1);
    EXPECT_FALSE(profile.exists());
    EXPECT_FALSE(settings.exists());
}

struct IntCase {
    const char* value;
    int expected;
};

// Each value is read as a sign followed by decimal digits, stopping at the first other character.
// So "12abc" gives 12 and "0x10" gives 0. Text with no digits gives 0, not the default. Only an
// empty value, including one that is empty after quote removal ("\"\""), gives the default 99.
// Numbers past the int range are clamped to INT_MAX or INT_MIN.
TEST(Profile, ReadsIntegersAsLeadingDecimalNumber) {
    const IntCase cases[] = {{"12", 12},   {"12abc", 12},   {" 7", 7},    {"-3", -3},
                             {"+4", 4},    {"abc", 0},      {"0x10", 0},  {"", 99},
                             {"\"\"", 99}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const IntCase& c : cases) {
        TempSettings settings(std::string("[S]\nk=") + c.value + "\n");
        Profile profile(settings.path());
        // The streamed value names the failing row, since all rows share one test.
        EXPECT_EQ(profile.GetProfileInt("S", "k", 99), c.expected) << "value \"" << c.value << "\"";
    }
}

// One row of the write table: the whole file before, the key set to value, and the exact file text
// expected after.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

// Checks the file byte for byte, then reads back through the same Profile, so the quoting added on
// write and the quote removal on read must give back the value as written.
TEST_P(ProfileWrite, ChangesOnlyTheOneLine) {
    const WriteCase& c = GetParam();
    TempSettings settings(c.before);
    Profile profile(settings.path());
    ASSERT_TRUE(profile.WriteProfileString(c.section, c.key, c.value).ok());
    EXPECT_EQ(settings.read(), c.after);
    EXPECT_EQ(profile.GetProfileString(c.section, c.key, "<def>"), c.value);
}

// The rows fix these rules. A replaced line keeps the key's spelling and the text up to the value,
// but loses blanks after the old value. A new key goes after the section's last non-blank line,
// ahead of blank lines that part sections. New lines copy the file's line breaks, for example
// CRLF. A new section comes after one blank line, with none in an empty file. The BOM stays.
// Values with edge blanks or already in quotes are wrapped in double quotes, so a read strips
// exactly that pair.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileWrite,
    ::testing::Values(
        WriteCase{"replace_value", "; top\n[S]\nk=1\n\n[T]\nx=y\n", "S", "k", "22", "; top\n[S]\nk=22\n\n[T]\nx=y\n"},
        WriteCase{"replace_keeps_spelling_and_spacing", "[s]\n  KEY = old  \nz=1\n", "S", "key", "new",
                  "[s]\n  KEY = new\nz=1\n"},
        WriteCase{"replace_first_duplicate", "[S]\nk=1\nk=2\n", "S", "k", "3", "[S]\nk=3\nk=2\n"},
        WriteCase{"replace_keeps_crlf", "[S]\r\nk=1\r\nj=2\r\n", "S", "k", "5", "[S]\r\nk=5\r\nj=2\r\n"},
        WriteCase{"replace_last_line_without_break", "[S]\nk=1", "S", "k", "2", "[S]\nk=2"},
        WriteCase{"new_key_after_last_non_blank_line", "[S]\nk=1\n; note\n\n\n[T]\n", "S", "j", "2",
                  "[S]\nk=1\n; note\nj=2\n\n\n[T]\n"},
        WriteCase{"new_key_uses_file_line_break", "[S]\r\nk=1\r\n\r\n[T]\r\n", "S", "j", "2",
                  "[S]\r\nk=1\r\nj=2\r\n\r\n[T]\r\n"},
        WriteCase{"new_key_cr_only", "[S]\rk=1\r", "S", "j", "2", "[S]\rk=1\rj=2\r"},
        WriteCase{"new_key_cr_before_lone_lf", "[S]\rk=1\n\n[T]\r", "S", "j", "2", "[S]\rk=1\nj=2\r\n\n[T]\r"},
        WriteCase{"new_key_at_end_without_break", "[S]\nk=1", "S", "j", "2", "[S]\nk=1\nj=2"},
        WriteCase{"new_key_in_first_duplicate_section", "[S]\nk=1\n[S]\nk=9\n", "s", "j", "2",
                  "[S]\nk=1\nj=2\n[S]\nk=9\n"},
        WriteCase{"new_section_at_end", "[S]\r\nk=1\r\n", "T", "x", "y", "[S]\r\nk=1\r\n\r\n[T]\r\nx=y\r\n"},
        WriteCase{"new_section_after_blank_line", "[S]\nk=1\n\n", "T", "x", "y", "[S]\nk=1\n\n[T]\nx=y\n"},
        WriteCase{"new_section_without_final_break", "[S]\nk=1", "T", "x", "y", "[S]\nk=1\n\n[T]\nx=y\n"},
        WriteCase{"new_section_in_empty_file", "", "T", "x", "y", "[T]\nx=y\n"},
        WriteCase{"bom_kept", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "2", "\xEF\xBB\xBF[S]\nk=2\n"},
        WriteCase{"empty_value", "[City]\nDisplay=Paris\n", "City", "Display", "", "[City]\nDisplay=\n"},
        WriteCase{"value_with_edge_blanks_quoted", "[S]\n", "S", "k", " x ", "[S]\nk=\" x \"\n"},
        WriteCase{"quoted_value_quoted_again", "[S]\n", "S", "k", "'x'", "[S]\nk=\"'x'\"\n"},
        WriteCase{"utf8_value", "[S]\n", "S", "k", "Z\xC3\xBCrich", "[S]\nk=Z\xC3\xBCrich\n"}),
    test::caseName);

// Writing to a missing file creates it with only the section and key, using LF line ends, and the
// int is stored as its decimal text.
TEST(Profile, WriteCreatesTheFile) {
    TempSettings settings;
    Profile profile(settings.path());
    ASSERT_TRUE(profile.WriteProfileInt("Send", "Com", -2).ok());
    EXPECT_EQ(settings.read(), "[Send]\nCom=-2\n");
    EXPECT_EQ(profile.GetProfileInt("Send", "Com", 1), -2);
}

// Every write here is refused with "<path>: <reason>", and the last check shows that none of them
// touched the file. Line breaks would split an entry, "]" would end a section name early, and "="
// would end a key early. A key starting with ";" or "[" would be read as a comment or a section,
// and edge blanks would be trimmed away on reading.
TEST(Profile, RefusesTextThatWouldBreakTheFile) {
    const std::string before = "[S]\nk=1\n";
    TempSettings settings(before);
    Profile profile(settings.path());
    const std::string lineBreak = "a section name, key name or value cannot contain a line break";
    const std::string edgeBlank = "a section or key name cannot begin or end with a blank";
    const std::string keyStart = "a key name cannot begin with \";\" or \"[\"";
    const struct {
        const char* section;
        const char* key;
        const char* value;
        std::string reason;
    } cases[] = {{"S", "k", "a\nb", lineBreak},
                 {"S", "k", "a\rb", lineBreak},
                 {"S\n", "k", "v", lineBreak},
                 {"S", "k\r\n", "v", lineBreak},
                 {"A]B", "k", "v", "a section name cannot contain \"]\""},
                 {"", "k", "v", "the section name is empty"},
                 {"S", "", "v", "the key name is empty"},
                 {"S", "a=b", "v", "a key name cannot contain \"=\""},
                 {"S", ";k", "v", keyStart},
                 {"S", "[k", "v", keyStart},
                 {" S", "k", "v", edgeBlank},
                 {"S", "k\t", "v", edgeBlank},
                 {"S", "k", "\xC3\x28", "the text is not valid UTF-8"}};
    for (const auto& c : cases) {
        const WriteResult result = profile.WriteProfileString(c.section, c.key, c.value);
        // The streamed section and key name the failing row, since the table has no names.
        EXPECT_EQ(result.error, settings.path().string() + ": " + c.reason) << c.section << "/" << c.key;
    }
    EXPECT_EQ(settings.read(), before);
}

// Each read must notice a rewrite that matches the old file's size, time and inode, a removed file
// and a file replaced by rename. So change detection cannot rest on those three stat fields alone.
TEST(Profile, SeesChangesByAnotherProgram) {
    TempSettings settings("[S]\nk=1\n");
    Profile profile(settings.path());
    EXPECT_EQ(profile.GetProfileString("S", "k"), "1");
    settings.write("[S]\nk=2\n");  // same size, same moment, same inode
    EXPECT_EQ(profile.GetProfileString("S", "k"), "2");
    fs::remove(settings.path());
    // Once the file is gone the read gives the default instead of the last value seen.
    EXPECT_EQ(profile.GetProfileString("S", "k", "gone"), "gone");
    {
        std::ofstream other(settings.dir() / "other.ini", std::ios::binary);
        other << "[S]\nk=3\n";
    }
    // The rename puts a different inode at the same path, which the Profile must follow.
    fs::rename(settings.dir() / "other.ini", settings.path());
    EXPECT_EQ(profile.GetProfileString("S", "k"), "3");
}

// The two Profiles share nothing but the file, so the reader sees 7 only by looking at the disk
// again.
TEST(Profile, SecondProfileSeesFirstProfilesWrite) {
    TempSettings settings("[S]\nk=1\n");
    Profile reader(settings.path());
    Profile writer(settings.path());
    EXPECT_EQ(reader.GetProfileInt("S", "k", 0), 1);
    ASSERT_TRUE(writer.WriteProfileInt("S", "k", 7).ok());
    EXPECT_EQ(reader.GetProfileInt("S", "k", 0), 7);
}

TEST(Profile, ReadsWhatIsOnDiskAfterOwnWrite) {
    TempSettings settings("[S]\nk=1\n");
    // A writer that reports success but loses the bytes: reads must show the disk.
    Profile profile(settings.path(), [](const fs::path&, const std::string&) { return WriteResult{}; });
    ASSERT_TRUE(profile.WriteProfileString("S", "k", "2").ok());
    EXPECT_EQ(profile.GetProfileString("S", "k"), "1");

    // With the real writer, a Profile sees its own write. A later outside write ("4") still wins,
    // so what it wrote is not kept over the disk.
    Profile real(settings.path());
    ASSERT_TRUE(real.WriteProfileString("S", "k", "3").ok());
    EXPECT_EQ(real.GetProfileString("S", "k"), "3");
    settings.write("[S]\nk=4\n");
    EXPECT_EQ(real.GetProfileString("S", "k"), "4");
}

// The settings path is a symlink to real.ini with mode 0640. The write must change the target's
// text, keep the link and the target's mode, and leave exactly the two entries in the folder: the
// link and the target, with no temporary or lock file.
TEST(Profile, WriteKeepsPermissionsAndFollowsSymlink) {
    TempSettings settings;
    const fs::path real = settings.dir() / "real.ini";
    std::ofstream(real, std::ios::binary) << "[S]\nk=1\n";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, settings.path());

    Profile profile(settings.path());
    ASSERT_TRUE(profile.WriteProfileString("S", "k", "2").ok());
    EXPECT_TRUE(fs::is_symlink(settings.path()));
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(settings.read(), "[S]\nk=2\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(settings.dir()), fs::directory_iterator()), 2);
}

// A write that cannot be done says why and leaves the folder as it was: no
// file changed, made or left behind.
struct FailedWriteCase {
    // Used as the test's name by the instantiation below.
    const char* name;
    // Permissions stop only a user without privileges: when the tests run as
    // root, the folder is given to nobody, who then writes.
    bool asUnprivileged;
    // Makes the obstacle; the file the profile is opened on.
    std::function<fs::path(const TempSettings&)> setUp;
    FileWriter writer;  // none: the real one
    // The error expected for that file.
    std::function<std::string(const fs::path&)> error;
    std::string reads;  // what [S] k reads before and after, "d" when nothing
};

// Each FailedWriteCase becomes its own test, named by its name field.
class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

// What a path holds, for comparing before and after.
std::string contentOf(const fs::path& path) {
    // The folder test comes first because a folder also exists. The markers keep a folder, a
    // missing path and a file's raw bytes apart.
    if (fs::is_directory(path)) return "<folder>";
    if (!fs::exists(path)) return "<none>";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted, so two listings of the same folder compare equal whatever order the folder is walked in.
std::vector<fs::path> listing(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes a snapshot of the target and of the folder listing, then reads, writes and reads again. It
// expects the same value before and after the failed write, the exact error, and an unchanged file
// and folder.
TEST_P(FailedWrite, SaysWhyAndLeavesTheFolderAsItWas) {
    const FailedWriteCase& c = GetParam();
    TempSettings settings;
    const fs::path file = c.setUp(settings);
    const std::string before = contentOf(file);
    const std::vector<fs::path> names = listing(settings.dir());

    // Read, write, read again; the three outcomes one per line.
    const auto attempt = [&] {
        // The Profile is built inside the lambda, so in unprivileged cases it is also opened as
        // the other user. A null writer stands for the real writeFileAtomically.
        Profile profile(file, c.writer ? c.writer : FileWriter(writeFileAtomically));
        std::string outcome = profile.GetProfileString("S", "k", "d") + "\n";
        outcome += profile.WriteProfileString("S", "k", "2").error + "\n";
        return outcome + profile.GetProfileString("S", "k", "d");
    };
    EXPECT_EQ(c.asUnprivileged ? test::asUnprivileged(attempt) : attempt(),
              c.reads + "\n" + c.error(file) + "\n" + c.reads);
    EXPECT_EQ(contentOf(file), before);
    EXPECT_EQ(listing(settings.dir()), names);  // no temporary or lock left
}

// Puts content in the settings file and returns its path as the file to open.
fs::path fileHolding(const TempSettings& settings, const std::string& content) {
    settings.write(content);
    return settings.path();
}

// The settings file holding `content` in a folder, both owned by the user the write runs as.
fs::path unprivilegedFileHolding(const TempSettings& settings, const std::string& content) {
    fileHolding(settings, content);
    // The folder and the file go to the unprivileged user, so the permission bits set afterwards
    // are the only obstacle. If the handover fails, the case throws.
    if (!test::giveToUnprivileged(settings.dir()) || !test::giveToUnprivileged(settings.path()))
        throw std::runtime_error("cannot give the folder to nobody");
    return settings.path();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedWrite,
    ::testing::Values(
        // A disk that fills after 5 bytes: the writer gets as far as its temporary file.
        FailedWriteCase{"full_disk", false, [](const TempSettings& s) { return fileHolding(s, "[S]\nk=1\n"); },
                        [](const fs::path& path, const std::string& bytes) {
                            // The fake writer leaves five bytes in a temporary file, removes it
                            // and reports a full disk. The Profile must pass this error on word
                            // for word, and the file keeps "k=1".
                            const fs::path temp = fs::path(path).concat(".partial");
                            std::ofstream(temp, std::ios::binary) << bytes.substr(0, 5);
                            fs::remove(temp);
                            return WriteResult{path.string() + ": No space left on device"};
                        },
                        [](const fs::path& file) { return file.string() + ": No space left on device"; }, "1"},
        FailedWriteCase{"missing_folder", false, [](const TempSettings& s) { return s.dir() / "missing" / "Setting.ini"; },
                        nullptr,
                        [](const fs::path& file) {
                            // Nothing exists to read, so both reads give "d", and the error names
                            // the missing parent folder.
                            return file.string() + ": the folder " + file.parent_path().string() + " does not exist";
                        },
                        "d"},
        // The lock beside the file is the first thing the folder refuses.
        FailedWriteCase{"read_only_folder", true,
                        [](const TempSettings& s) {
                            unprivilegedFileHolding(s, "[S]\nk=1\n");
                            // The folder gets mode 0500, so the owner can list and enter it but
                            // create nothing, not even the lock file.
                            fs::permissions(s.dir(), fs::perms::owner_read | fs::perms::owner_exec);
                            return s.path();
                        },
                        nullptr,
                        [](const fs::path& file) {
                            return file.string() + ": cannot create the lock file " + file.string() +
                                   ".lock (Permission denied), so the file was not changed";
                        },
                        "1"},
        FailedWriteCase{"read_only_file", true,
                        [](const TempSettings& s) {
                            unprivilegedFileHolding(s, "[S]\nk=1\n");
                            // The file gets mode 0400 in a writable folder, so the lock can be
                            // made. The write is still refused, and the listing check shows that
                            // the lock was removed again.
                            fs::permissions(s.path(), fs::perms::owner_read);
                            return s.path();
                        },
                        nullptr, [](const fs::path& file) { return file.string() + ": Permission denied"; }, "1"},
        // A folder where the file should be cannot be read, so it is never replaced.
        FailedWriteCase{"folder_in_place_of_file", false,
                        [](const TempSettings& s) {
                            // A directory sits at the settings path, so reads give "d" and the
                            // write stops with its own message.
                            fs::create_directory(s.path());
                            return s.path();
                        },
                        nullptr, [](const fs::path& file) { return file.string() + ": it is a folder, not a settings file"; }, "d"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorlane
