// Arbitrary bytes as Setting.ini, one key written through Profile, the file
// parsed again: the key reads back, and apart from the written key's line
// (and, for a new section, its header and a blank line) every line is the
// same as before, in the same order.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Lines outside the common beginning and end of both files must be the
// written key's line (at most one before, one after) plus, for a new
// section, its header and one blank separator. Names are compared as the
// file's text (`codec`), as the program reads them.
void checkOnlyKeyChanged(const std::string& before, const std::string& after, std::string_view section,
                         std::string_view key, const quorlane::TextCodec& codec) {
    std::vector<std::string> a = linesOf(before), b = linesOf(after);
    for (auto* lines : {&a, &b})
        for (std::string& line : *lines) line = codec.decode(line);
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const std::size_t removed = a.size() - prefix - suffix, added = b.size() - prefix - suffix;
    if (removed > 1) fail("more than one old line changed");
    if (removed == 1 && !isKeyLine(a[prefix], key)) fail("a line other than the key's changed");
    int keyLines = 0, headers = 0, blanks = 0;
    for (std::size_t i = prefix; i < prefix + added; ++i) {
        if (isKeyLine(b[i], key)) ++keyLines;
        else if (isHeaderOf(b[i], section)) ++headers;
        else if (trimmed(b[i]).empty()) ++blanks;
        else fail("a line that is neither the key nor its section appeared");
    }
    if (keyLines > 1 || headers > 1 || blanks > 1 || (headers == 0 && blanks > 0)) fail("unexpected lines added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string section = provider.ConsumeRandomLengthString(24);
    const std::string key = provider.ConsumeRandomLengthString(24);
    const std::string value = provider.ConsumeRandomLengthString(64);
    const std::string before = provider.ConsumeRemainingBytesAsString();

    const fs::path& path = workFile();
    writeRaw(path, before);
    Profile profile(path);
    // Read first, so the write goes through a cached parse as in the program.
    (void)profile.GetProfileString(section, key);
    const auto codec = quorlane::TextCodec::forCodePage(profile.encoding().codePage);
    const quorlane::WriteResult result = profile.WriteProfileString(section, key, value);
    const std::string after = readRaw(path);
    if (!result) {
        // A refused write leaves the file alone.
        if (after != before) fail("a refused write changed the file");
        return 0;
    }
    if (profile.GetProfileString(section, key) != value) fail("the written value does not read back (same profile)");
    Profile fresh(path);
    if (fresh.GetProfileString(section, key) != value) fail("the written value does not read back (new profile)");
    checkOnlyKeyChanged(before, after, section, key, *codec);
    return 0;
}
