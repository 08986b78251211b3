// Arbitrary bytes as Setting.ini, one key (or two, in one change) written
// through Profile, the file parsed again: the keys read back, also for a
// program that opens the file afresh, and apart from the written keys' lines
// (and, for a new section, its header and a blank line; for a file that would
// otherwise be read in another code page, [File] CodePage) every line is the
// same as before, in the same order. A write that fails leaves every byte.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "name_case.h"
#include "profile.h"
#include "text_codec.h"

namespace fs = std::filesystem;
using quorlane::Profile;

namespace {

// A folder of this process's own in memory (/dev/shm when there is one), removed at exit.
struct WorkDir {
    fs::path dir;
    WorkDir() {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("quorlane-fuzz-settings-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& workFile() {
    static const WorkDir work;
    static const fs::path file = work.dir / "Setting.ini";
    return file;
}

void writeRaw(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a settings file, without their breaks (CR LF, CR or LF) and
// without a leading byte-order mark.
std::vector<std::string> linesOf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(begin, end - begin));
        begin = end;
        if (begin < text.size()) begin += text.compare(begin, 2, "\r\n") == 0 ? 2 : 1;
    }
    return lines;
}

bool sameNoCase(std::string_view a, std::string_view b) { return quorlane::sameName(a, b); }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A line that sets `key`: the key (any case, blanks around it), then "=".
bool isKeyLine(std::string_view line, std::string_view key) {
    const std::size_t eq = line.find('=');
    return eq != std::string_view::npos && sameNoCase(trimmed(line.substr(0, eq)), key);
}

bool isHeaderOf(std::string_view line, std::string_view section) {
    line = trimmed(line);
    return line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
           sameNoCase(trimmed(line.substr(1, line.size() - 2)), section);
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

struct Written {
    std::string section, key;
};

bool isWrittenLine(std::string_view line, const std::vector<Written>& keys) {
    for (const Written& w : keys)
        if (isKeyLine(line, w.key)) return true;
    return false;
}

bool isWrittenHeader(std::string_view line, const std::vector<Written>& keys) {
    for (const Written& w : keys)
        if (isHeaderOf(line, w.section)) return true;
    return false;
}

// The file's text, as a program reads it: UTF-16 as UTF-8, other bytes line
// by line in `codec`.
// A UTF-16 file, marked or told by its NUL bytes (`codePage`, as the profile
// read it), is compared as its text; any other through `codec`.
std::vector<std::string> textLines(const std::string& bytes, const quorlane::TextCodec& codec, int codePage) {
    const bool marked = bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0);
    if (marked || codePage == quorlane::kUtf16LeCodePage || codePage == quorlane::kUtf16BeCodePage) {
        const bool bigEndian = marked ? bytes[0] == '\xFE' : codePage == quorlane::kUtf16BeCodePage;
        const std::optional<std::string> text = quorlane::utf16ToUtf8(bytes, bigEndian);
        if (!text) fail("a UTF-16 file that was read is no longer UTF-16");
        return linesOf(*text);
    }
    std::vector<std::string> lines = linesOf(bytes);
    for (std::string& line : lines) line = codec.decode(line);
    return lines;
}

// Walking both files line by line, what differs must be a written key's
// line (its old line gone, its new one in place or added), the header of a
// section made for one, or the blank line before such a section. The file
// may also have been told its code page ([File] CodePage).
void checkOnlyKeysChanged(const std::string& before, const std::string& after, std::vector<Written> keys,
                          const quorlane::TextCodec& codec, int codePage) {
    const std::vector<std::string> a = textLines(before, codec, codePage), b = textLines(after, codec, codePage);
    keys.push_back({"File", "CodePage"});
    std::size_t i = 0, j = 0, removed = 0, keyLines = 0, headers = 0, blanks = 0;
    while (i < a.size() || j < b.size()) {
        const auto sameKey = [&] {
            for (const Written& w : keys)
                if (isKeyLine(a[i], w.key) && isKeyLine(b[j], w.key)) return true;
            return false;
        };
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            ++i;
            ++j;
        } else if (i < a.size() && j < b.size() && sameKey()) {
            // A value written in place.
            ++removed;
            ++keyLines;
            ++i;
            ++j;
        } else if (j < b.size() && isWrittenLine(b[j], keys)) {
            ++keyLines;
            ++j;
        } else if (j < b.size() && isWrittenHeader(b[j], keys)) {
            ++headers;
            ++j;
        } else if (j < b.size() && trimmed(b[j]).empty()) {
            ++blanks;
            ++j;
        } else if (i < a.size() && isWrittenLine(a[i], keys)) {
            ++removed;
            ++i;
        } else {
            fail(i < a.size() ? "a line other than a written key's changed"
                              : "a line that is neither a written key nor its section appeared");
        }
    }
    if (removed > keys.size() || keyLines > keys.size() || headers > keys.size() || blanks > headers)
        fail("unexpected lines added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string section = provider.ConsumeRandomLengthString(24);
    const std::string key = provider.ConsumeRandomLengthString(24);
    const std::string value = provider.ConsumeRandomLengthString(64);
    // A byte 01 next asks for a second key in the same change (a byte no
    // settings file begins with, so older inputs keep their meaning).
    std::string rest = provider.ConsumeRemainingBytesAsString();
    const bool second = !rest.empty() && rest.front() == '\x01';
    std::string section2, key2, value2, before = rest;
    if (second) {
        FuzzedDataProvider more(reinterpret_cast<const std::uint8_t*>(rest.data()) + 1, rest.size() - 1);
        section2 = more.ConsumeRandomLengthString(24);
        key2 = more.ConsumeRandomLengthString(24);
        value2 = more.ConsumeRandomLengthString(64);
        before = more.ConsumeRemainingBytesAsString();
    }

    const fs::path& path = workFile();
    writeRaw(path, before);
    Profile profile(path);
    // Read first, so the write goes through a cached parse as in the program.
    (void)profile.GetProfileString(section, key);
    // UTF-16 files are compared as their text (see textLines).
    auto codec = quorlane::TextCodec::forCodePage(profile.encoding().codePage);
    if (!codec) codec = quorlane::TextCodec::utf8();
    quorlane::WriteResult result;
    std::vector<Written> keys{{section, key}};
    if (!second) {
        result = profile.WriteProfileString(section, key, value);
    } else {
        keys.push_back({section2, key2});
        Profile::Change change(profile);
        if (!change) fail("the change could not begin");
        result = profile.WriteProfileString(section, key, value);
        if (result) result = profile.WriteProfileString(section2, key2, value2);
        // Read inside the change: its own writes.
        if (result && profile.GetProfileString(section2, key2) != value2) fail("a change does not read its own write");
        if (result) result = change.commit();
        else if (!change.failed()) fail("a refused write did not fail its change");
    }
    const std::string after = readRaw(path);
    if (!result) {
        // A refused write leaves the file alone.
        if (after != before) fail("a refused write changed the file");
        return 0;
    }
    const auto readsBack = [&](const Profile& p) {
        if (second && quorlane::sameName(section, section2) && quorlane::sameName(key, key2))
            return p.GetProfileString(section, key) == value2;
        return p.GetProfileString(section, key) == value && (!second || p.GetProfileString(section2, key2) == value2);
    };
    if (!readsBack(profile)) fail("the written value does not read back (same profile)");
    // Naming another code page in the file is meant to change how it is read.
    for (const Written& w : keys)
        if (quorlane::sameName(w.section, "File") && quorlane::sameName(w.key, "CodePage")) return 0;
    Profile fresh(path);
    // A code page only guessed may give way to another guess that reads the file alike.
    if (fresh.encoding().codePage != profile.encoding().codePage && profile.encoding().sure())
        fail("a new profile reads the file in another code page");
    if (!readsBack(fresh)) fail("the written value does not read back (new profile)");
    checkOnlyKeysChanged(before, after, keys, *codec, profile.encoding().codePage);
    return 0;
}
