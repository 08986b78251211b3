// Our reader and writer held against the Windows profile functions
// themselves: GetPrivateProfileString and WritePrivateProfileString, in a
// small Windows program (tests/wine/profile_peer.cpp, built with mingw-w64)
// run under Wine, in a Wine prefix of its own in a temporary folder, with
// Windows-1252 as its ANSI code page. One Wine process carries out the
// whole table: it reads files as they are and files we wrote, and writes
// files that we then read.
//
// Where Wine and we differ on purpose, the case says so and holds both.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "city_list.h"
#include "profile.h"
#include "temp_settings.h"
#include "text_codec.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;

// Turns each byte into two lowercase hex digits, high half first, so "A\xFF" becomes "41ff". The
// script lines sent to the peer separate fields with tabs and end with a newline, so every field
// is hex-encoded; that lets a field carry a tab, a newline or a NUL byte.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses hex() two characters at a time in base 16. Because the loop needs i + 1 < size, a lone
// trailing character is dropped, so "41f" gives "A". Text that is not hex makes std::stoi throw.
std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += char(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Builds the path the Windows peer opens: the host path after drive Z:, with every slash turned
// into a backslash. For example, "/tmp/d/a.ini" becomes "Z:\tmp\d\a.ini".
std::string windowsPath(const fs::path& path) {
    std::string out = "Z:" + path.string();
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// What a read gives: the value, or nothing for a missing key.
using Value = std::optional<std::string>;

// Formats a Value for the printed comparison table. A missing key prints as (missing). Any other
// value is quoted, with bytes below 0x20 written as \xHH, so "v\f" prints as "v\x0C". Bytes from
// 0x20 up, UTF-8 included, pass through unchanged.
std::string shown(const Value& value) {
    if (!value) return "(missing)";
    std::string out = "\"";
    for (unsigned char c : *value) {
        // "\x%02X" fills four characters plus the terminating NUL, so eight bytes leave room.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += c < 0x20 ? std::string(escaped) : std::string(1, char(c));
    }
    return out + "\"";
}

// One Wine process for a script of calls; its answers in order.
class Peer {
public:
    // Only queues a request: one line holding the verb and the hex fields. Nothing reaches Wine
    // until run(), and its answers come back in the same order as the queued lines.
    void getW(const fs::path& file, const std::string& section, const std::string& key) {
        m_script += "getW\t" + hex(windowsPath(file)) + "\t" + hex(section) + "\t" + hex(key) + "\n";
    }
    void getA(const fs::path& file, const std::string& section, const std::string& key) {
        m_script += "getA\t" + hex(windowsPath(file)) + "\t" + hex(section) + "\t" + hex(key) + "\n";
    }
    // The call name goes through unencoded, since it is the verb the peer dispatches on; the
    // tables use writeA and writeW.
    void write(const char* call, const fs::path& file, const std::string& section, const std::string& key,
               const std::string& value) {
        m_script += std::string(call) + "\t" + hex(windowsPath(file)) + "\t" + hex(section) + "\t" + hex(key) + "\t" +
                    hex(value) + "\n";
    }

    // Runs the script; empty, with `problem` set, when Wine cannot be run.
    std::vector<std::string> run(const fs::path& folder, std::string& problem) {
        // Both paths are fixed when the build is configured. An empty one means the tool was not
        // found, and the test then fails with the message below rather than being skipped.
        const std::string peer = QUORLANE_PROFILE_PEER, wine = QUORLANE_WINE;
        if (peer.empty() || wine.empty() || !fs::exists(peer)) {
            problem = "Wine or mingw-w64 was missing when the build was configured (scripts/setup.sh installs them)";
            return {};
        }
        const fs::path script = folder / "script.txt", answers = folder / "answers.txt", log = folder / "wine.log";
        std::ofstream(script) << m_script;
        // A prefix of its own, made on first use (as root too: the folder is ours).
        const fs::path prefix = folder / "prefix";
        // WINEDEBUG=-all keeps Wine's debug output quiet. The empty DLL overrides for mscoree and
        // mshtml stop prefix creation from asking for their add-ons. HOME and WINEPREFIX both
        // point into the temporary folder, so nothing outside it is touched.
        const std::string command = "env WINEPREFIX='" + prefix.string() + "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " +
                                    "LC_ALL=en_US.UTF-8 HOME='" + folder.string() + "' '" + wine + "' '" + peer + "' < '" +
                                    script.string() + "' > '" + answers.string() + "' 2> '" + log.string() + "'";
        // std::system returns the shell's wait status, and any nonzero value is treated as
        // failure.
        const int status = std::system(command.c_str());
        std::vector<std::string> lines;
        std::ifstream in(answers);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // The peer must answer once per queued line, and the number of newlines in m_script is
        // that count. Fewer answers means the peer stopped early, and then Wine's log goes into
        // the message.
        if (status != 0 || lines.size() != std::size_t(std::count(m_script.begin(), m_script.end(), '\n'))) {
            problem = "Wine ran the peer with status " + std::to_string(status) + " and " + std::to_string(lines.size()) +
                      " answers: " + test::readFile(log);
            return {};
        }
        return lines;
    }

private:
    std::string m_script;
};

// Parses one answer line. "missing" gives nullopt, and "ok " followed by hex gives the decoded
// bytes. Anything else is wrapped in angle brackets, so it can never equal an expected value but
// still shows up in the failure output.
Value answer(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the peer's standard output is in text mode
    if (line == "missing") return std::nullopt;
    // rfind from position 0 only matches at the start, so this is a prefix test.
    if (line.rfind("ok ", 0) == 0) return unhex(line.substr(3));
    return "<" + line + ">";
}

// A file both read: what Wine finds, what we find.
struct BothRead {
    const char* name;
    std::string bytes;
    const char* section;
    const char* key;
    Value wine;  // GetPrivateProfileStringW, as UTF-8
    Value ours;  // the same as wine, unless a note says why not
    // Empty when Wine and we agree. Otherwise it explains the difference and is printed beside
    // that row of the table.
    const char* note;
};

// The source text for the UTF-16 cases. The cases that carry a byte-order mark prepend "\xFF\xFE"
// themselves before the converted text.
const std::string kUtf16Text = "[City]\r\nName=Zürich,東京\r\n";

// Each row gets its own file, read-<name>.ini, so rows sharing bytes but asking for different keys
// do not disturb each other. Rows containing a NUL byte pass an explicit length, because building
// a std::string from a plain char pointer stops at the first NUL.
const BothRead kBothRead[] = {
    {"list_entry_with_blank", "[City]\r\nDisplay=Paris, Rome\r\n\r\n[Rome]\r\nAttr=+010010100\r\n", " Rome", "Attr",
     "+010010100", "+010010100", ""},
    {"blanks_around_equals", "[S]\r\nk  =   v w  \r\n", "S", "k", "v w", "v w", ""},
    {"quoted_value", "[S]\r\nk=\"  v  \"\r\n", "S", "k", "  v  ", "  v  ", ""},
    {"section_with_blanks", "[ Rome ]\r\nAttr=1\r\n", "Rome", "Attr", "1", "1", ""},
    {"letter_case", "[PARIS]\r\nATTR=1\r\n", "paris", "attr", "1", "1", ""},
    {"comment", "[S]\r\n;k=1\r\nk=2\r\n", "S", "k", "2", "2", ""},
    {"first_of_two_keys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "1", "1", ""},
    {"key_before_any_section", "k=1\r\n[S]\r\nj=2\r\n", "S", "k", std::nullopt, std::nullopt, ""},
    {"western", "[City]\r\nName=S\xE3o Paulo,Bras\xEDlia,Gen\xE8ve,Z\xFCrich,K\xF6ln,Besan\xE7on\r\n", "City", "Name",
     "São Paulo,Brasília,Genève,Zürich,Köln,Besançon", "São Paulo,Brasília,Genève,Zürich,Köln,Besançon", ""},
    {"utf8_with_mark", "\xEF\xBB\xBF[City]\r\nName=Z\xC3\xBCrich\r\n", "City", "Name", "Zürich", "Zürich", ""},
    {"utf16_with_mark", "\xFF\xFE" + utf8ToUtf16(kUtf16Text, false), "City", "Name", "Zürich,東京", "Zürich,東京", ""},
    // Differences kept on purpose:
    {"bracket_in_section_name", "[A]B]\r\nk=1\r\n", "A]B", "k", "1", std::nullopt,
     "Wine takes the last ] of the line; we take the first, so a comment after a section line stays a comment "
     "(no name we write holds ])"},
    {"bracket_in_section_name_first", "[A]B]\r\nk=1\r\n", "A", "k", std::nullopt, "1", "the same line, looked up by A"},
    {"nul_line", std::string("[S]\r\nk=1\r\n\0\r\nj=2\r\n", 17), "S", "j", "2", "2", ""},
    {"nul_in_value", std::string("[S]\r\nk=a\0b\r\nj=2\r\n", 18), "S", "k", "a", std::string("a\0b", 3),
     "Wine ends the value at a NUL byte; we keep every byte of it"},
    {"nul_in_value_next_key", std::string("[S]\r\nk=a\0b\r\nj=2\r\n", 18), "S", "j", "2", "2", ""},
    {"utf16_without_mark", utf8ToUtf16(kUtf16Text, false), "City", "Name", std::nullopt, "Zürich,東京",
     "Wine reads UTF-16 only after its byte-order mark; we know it by its NUL bytes"},
    {"form_feed", "[S]\r\nk=v\f\r\n", "S", "k", "v", "v\f",
     "Wine trims \\v and \\f too; we trim blanks and tabs only, as values we wrote may end in any other byte"},
    {"ctrl_z_at_end", "[S]\r\nk=v\x1A", "S", "k", "v", "v\x1A", "Wine drops Ctrl-Z; we keep it (a value we wrote may end in it)"},
};

// A file we write, that Wine then reads.
struct WeWrite {
    const char* name;
    std::string before;  // "" for no file yet
    const char* section;
    const char* key;
    const char* value;
    Value wine;  // what Wine reads back
};

// Here the utf16_without_mark row expects nothing from Wine, since Wine only reads UTF-16 after a
// byte-order mark; our writer keeps the file's form.
const WeWrite kWeWrite[] = {
    {"new_file", "", "City", "Name", "Paris,Rome", "Paris,Rome"},
    {"new_key", "[City]\r\nName=Paris\r\n\r\n[Send]\r\nCom=1\r\n", "City", "Display", "Paris", "Paris"},
    {"new_section", "[City]\r\nName=Paris\r\n", "Paris", "Attr", "+010010100", "+010010100"},
    {"edge_blanks_are_quoted", "[S]\r\nk=1\r\n", "S", "k", "  v  ", "  v  "},
    {"utf16_with_mark", "\xFF\xFE" + utf8ToUtf16(kUtf16Text, false), "City", "Display", "東京", "東京"},
    {"utf16_without_mark", utf8ToUtf16(kUtf16Text, false), "City", "Display", "東京", std::nullopt},
    {"western", "[City]\r\nName=S\xE3o Paulo,Bras\xEDlia,Gen\xE8ve,Z\xFCrich,K\xF6ln,Besan\xE7on\r\n", "City", "Display",
     "Köln", "Köln"},
};

// A file Wine writes, that we then read.
struct WineWrites {
    const char* name;
    std::string before;
    const char* call;
    const char* section;
    const char* key;
    const char* value;
    Value ours;
};

// For edge_blanks, the unquoted "  v  " that Wine wrote reads back as "v" because we trim blanks.
// For western, the raw byte \xF6 goes through the A function and is read back by us as "Köln".
const WineWrites kWineWrites[] = {
    {"new_file", "", "writeA", "City", "Name", "Paris,Rome", "Paris,Rome"},
    {"new_key", "[City]\r\nName=Paris\r\n", "writeA", "City", "Display", "Paris", "Paris"},
    {"new_section", "[City]\r\nName=Paris\r\n", "writeA", "Rome", "Attr", "+010010100", "+010010100"},
    {"replaced_value", "[City]\r\nName=Paris\r\nDisplay=Paris\r\n", "writeA", "City", "Name", "Paris,Rome", "Paris,Rome"},
    {"edge_blanks", "[S]\r\n", "writeA", "S", "k", "  v  ", "v"},
    {"utf16_with_mark", "\xFF\xFE" + utf8ToUtf16(kUtf16Text, false), "writeW", "City", "Display", "東京", "東京"},
    {"western", "[City]\r\nName=S\xE3o Paulo,Bras\xEDlia,Gen\xE8ve,Z\xFCrich,K\xF6ln,Besan\xE7on\r\n", "writeA", "City",
     "Display", "K\xF6ln", "Köln"},
};

class WineProfile : public ::testing::Test {
protected:
    test::TempSettings m_dir;
    // Puts the group in each file name (read, ours, wine), so cases with the same name in
    // different tables use separate files.
    fs::path file(const std::string& group, const std::string& name) const { return m_dir.dir() / (group + "-" + name + ".ini"); }
};

// Two halves whose order must match. First every file is prepared and every call queued, then Wine
// runs once. After that the answers are consumed in the same order: kBothRead, then kWeWrite, then
// kWineWrites. Reordering one half without the other pairs answers with the wrong cases.
TEST_F(WineProfile, ReadsAndWritesAsTheProfileFunctionsDo) {
    Peer peer;
    for (const BothRead& c : kBothRead) {
        std::ofstream(file("read", c.name), std::ios::binary) << c.bytes;
        peer.getW(file("read", c.name), c.section, c.key);
    }
    for (const WeWrite& c : kWeWrite) {
        const fs::path path = file("ours", c.name);
        // An empty before leaves the file absent, so WriteProfileString has to create it.
        if (!c.before.empty()) std::ofstream(path, std::ios::binary) << c.before;
        Profile profile(path);
        ASSERT_TRUE(profile.WriteProfileString(c.section, c.key, c.value).ok()) << c.name;
        peer.getW(path, c.section, c.key);
    }
    for (const WineWrites& c : kWineWrites) {
        const fs::path path = file("wine", c.name);
        if (!c.before.empty()) std::ofstream(path, std::ios::binary) << c.before;
        peer.write(c.call, path, c.section, c.key, c.value);
    }
    std::string problem;
    const std::vector<std::string> answers = peer.run(m_dir.dir(), problem);
    ASSERT_FALSE(answers.empty()) << problem;

    std::size_t next = 0;
    std::printf("%-32s %-24s %-24s\n", "file both read", "Wine", "ours");
    for (const BothRead& c : kBothRead) {
        const Value wine = answer(answers[next++]);
        Profile profile(file("read", c.name));
        // A default no case's file holds. If the read returns it unchanged, the key was missing,
        // which maps to nullopt for comparison with Wine.
        const std::string none = "\x01none";
        const std::string read = profile.GetProfileString(c.section, c.key, none);
        const Value ours = read == none ? std::nullopt : Value(read);
        std::printf("%-32s %-24s %-24s %s\n", c.name, shown(wine).c_str(), shown(ours).c_str(), c.note);
        EXPECT_EQ(wine, c.wine) << c.name;
        EXPECT_EQ(ours, c.ours) << c.name;
    }
    for (const WeWrite& c : kWeWrite) {
        const Value wine = answer(answers[next++]);
        std::printf("%-32s %-24s\n", (std::string("we write, Wine reads: ") + c.name).c_str(), shown(wine).c_str());
        EXPECT_EQ(wine, c.wine) << c.name;
    }
    for (const WineWrites& c : kWineWrites) {
        // A write answers "ok " with no hex after it, which parses to the empty string.
        EXPECT_EQ(answer(answers[next++]), Value("")) << c.name;
        Profile profile(file("wine", c.name));
        // Here the default is not mapped back to nullopt. A missing key therefore shows as the
        // marker itself and fails the comparison.
        const Value ours = profile.GetProfileString(c.section, c.key, "\x01none");
        std::printf("%-32s %-24s\n", (std::string("Wine writes, we read: ") + c.name).c_str(), shown(ours).c_str());
        EXPECT_EQ(ours, c.ours) << c.name;
        // The rest of a file Wine wrote into is read as before.
        if (std::string(c.name) == "new_key") {
            EXPECT_EQ(cityNames(profile), std::vector<std::string>{"Paris"});
        }
    }
}

}  // namespace
}  // namespace quorlane
