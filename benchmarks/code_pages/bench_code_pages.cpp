// How settings files from Windows machines are read: for every Windows code
// page, files of 1, 2 and 5 real place names of its languages (corpus.tsv,
// made by make_corpus), laid out as the Windows program writes Setting.ini and
// encoded as Windows encodes them. Each file is read by
//  - quorlane: what this program decides (decideEncoding) and reads, and
//    then a write of one more name of the same code page, as Add writes it;
//  - icu: ICU's charset detector, its best match;
//  - uchardet: Debian's uchardet (when built with it).
// Code page 65001 stands for files this program writes: UTF-8, with every
// fifth name of the corpus.
// Per code page and file size it prints how many files were
//  right    read as the names they hold, without a warning;
//  flagged  said to be unsure, naming the code page they are in;
//  unnamed  said to be unsure, not naming it;
//  wrong    read as other names, without a warning (the goal is none);
// and what the write did: written in the file's code page, refused (the code
// page not certain), or written wrong (the goal is none).
//
//   bench_code_pages [corpus.tsv] [--only METHOD] [--show-wrong] [--no-writes] [--doubt]

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/ustring.h>
#include <stdlib.h>

#ifdef QUORLANE_WITH_UCHARDET
#include <uchardet.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "code_page_guess.h"
#include "encoding_decision.h"
#include "profile.h"
#include "text_codec.h"

namespace {

namespace fs = std::filesystem;
using namespace quorlane;

struct Name {
    std::string language, text;
};

std::map<int, std::vector<Name>> readCorpus(const std::string& path) {
    std::map<int, std::vector<Name>> corpus;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string page, language, source, text;
        if (!std::getline(fields, page, '\t') || !std::getline(fields, language, '\t') ||
            !std::getline(fields, source, '\t') || !std::getline(fields, text))
            continue;
        corpus[std::stoi(page)].push_back({language, text});
    }
    return corpus;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

// A Setting.ini as the Windows program leaves it, as text.
std::string settingsText(const std::vector<std::string>& names) {
    std::string text = "[City]\r\nName=" + joined(names) + "\r\nDisplay=" + joined(names) + "\r\n";
    for (const std::string& name : names)
        text += "\r\n[" + name + "]\r\nAttr=+010010100\r\nRule=14002010040090200\r\n2026=0329020010250300\r\n";
    return text + "\r\n[Send]\r\nCom=1\r\nBaud=9600\r\nID=1\r\n";
}

// The [City] Name value of `text`.
std::string nameValue(const std::string& text) {
    const std::size_t at = text.find("Name=");
    if (at == std::string::npos) return {};
    const std::size_t end = text.find_first_of("\r\n", at);
    return text.substr(at + 5, end - at - 5);
}

std::optional<std::string> decodeAs(const char* charset, const std::string& bytes) {
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset, &error);
    if (U_FAILURE(error)) return std::nullopt;
    std::u16string units(bytes.size() * 2 + 2, u'\0');
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(units.data()), int32_t(units.size()),
                                         bytes.data(), int32_t(bytes.size()), &error);
    ucnv_close(converter);
    if (U_FAILURE(error)) return std::nullopt;
    units.resize(std::size_t(length));
    std::string text(units.size() * 3 + 1, '\0');
    int32_t written = 0;
    error = U_ZERO_ERROR;
    u_strToUTF8(text.data(), int32_t(text.size()), &written, reinterpret_cast<const UChar*>(units.data()),
                int32_t(units.size()), &error);
    text.resize(std::size_t(written));
    return text;
}

enum class Read { Right, Flagged, Unnamed, Wrong };
bool showWrong = false;  // --show-wrong: each file read wrong, and how
bool writes = true;      // --no-writes: reads only (much faster)
// --doubt: how the files of each size fare with other values of kDoubt
// (guessCodePage alone, on bytes that are not valid UTF-8).
bool sweep = false;
const double kDoubts[] = {1e2, 1e3, 1e4, 1e5, 1e6, 1e8, 1e10};
enum class Write { Right, Refused, Wrong, None };

struct Tally {
    int files = 0;
    int read[4] = {};
    int write[4] = {};
};

struct Case {
    int codePage;
    std::vector<std::string> names;
    std::string added;  // a name of the same code page the write adds
};

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quorlane-code-pages-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~Folder() { fs::remove_all(m_path); }
    fs::path file() const { return m_path / "Setting.ini"; }

private:
    fs::path m_path;
};

// What this program reads the file as, and what a write of one more name does.
std::pair<Read, Write> readByUs(const Case& c, const std::string& bytes, const Folder& folder) {
    const auto codec = TextCodec::forCodePage(c.codePage);
    const DecidedFile decided = decideEncoding(bytes, 0, nullptr);
    const std::string read = decided.document.codec().decode(nameValue(decided.document.bytes()));
    const bool right = read == joined(c.names);
    Read outcome = right ? Read::Right : Read::Wrong;
    if (!decided.encoding.textSure()) {
        const auto& named = decided.encoding.candidates;
        outcome = std::find(named.begin(), named.end(), c.codePage) != named.end() ? Read::Flagged : Read::Unnamed;
    }
    if (showWrong && outcome == Read::Wrong) {
        std::printf("wrong: %d read as %s: %s -> %s\n", c.codePage, decided.encoding.describe().c_str(),
                    joined(c.names).c_str(), read.c_str());
    }
    if (!writes) return {outcome, Write::None};
    std::ofstream(folder.file(), std::ios::binary | std::ios::trunc) << bytes;
    // What the write would put on disk, kept in memory (thousands of files: no disk syncs).
    std::string after;
    Profile profile(folder.file(), [&after](const fs::path&, const std::string& written) {
        after = written;
        return WriteResult{};
    });
    std::vector<std::string> all = c.names;
    all.push_back(c.added);
    // The names as read, and the new one, as Add writes the list.
    const std::string value = profile.GetProfileString("City", "Name") + "," + c.added;
    const WriteResult written = profile.WriteProfileString("City", "Name", value);
    Write write = Write::Right;
    if (!written) {
        write = Write::Refused;
    } else {
        const std::string expected = "Name=" + *codec->encode(joined(all)) + "\r\n";
        if (after.find(expected) == std::string::npos) write = Write::Wrong;
    }
    return {outcome, write};
}

Read readByIcu(const Case& c, const std::string& bytes) {
    UErrorCode error = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&error);
    ucsdet_setText(detector, bytes.data(), int32_t(bytes.size()), &error);
    const UCharsetMatch* match = ucsdet_detect(detector, &error);
    std::optional<std::string> text;
    if (U_SUCCESS(error) && match) text = decodeAs(ucsdet_getName(match, &error), bytes);
    ucsdet_close(detector);
    return text && nameValue(*text) == joined(c.names) ? Read::Right : Read::Wrong;
}

#ifdef QUORLANE_WITH_UCHARDET
Read readByUchardet(const Case& c, const std::string& bytes) {
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    std::string charset = uchardet_get_charset(detector);
    if (charset == "UHC") charset = "windows-949";  // the same code page, by the name ICU knows
    uchardet_delete(detector);
    const std::optional<std::string> text = charset.empty() ? std::nullopt : decodeAs(charset.c_str(), bytes);
    return text && nameValue(*text) == joined(c.names) ? Read::Right : Read::Wrong;
}
#endif

void print(const char* method, int page, int size, const Tally& t, bool writes) {
    const auto pct = [&](int n) { return 100.0 * n / std::max(1, t.files); };
    std::printf("%-9s %5d %2d %5d | %5.1f %5.1f %5.1f %5.1f", method, page, size, t.files, pct(t.read[0]), pct(t.read[1]),
                pct(t.read[2]), pct(t.read[3]));
    if (writes) std::printf(" | %5.1f %5.1f %5.1f", pct(t.write[0]), pct(t.write[1]), pct(t.write[2]));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string corpusPath = QUORLANE_CODE_PAGE_CORPUS;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--doubt") {
            sweep = true;
        } else if (arg == "--no-writes") {
            writes = false;
        } else if (arg == "--show-wrong") {
            showWrong = true;
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            corpusPath = arg;
        }
    }
    auto corpus = readCorpus(corpusPath);
    // Files this program writes itself: UTF-8, every fifth name of every code page.
    if (!corpus.empty()) {
        std::vector<Name> all;
        for (const auto& [page, names] : corpus)
            for (std::size_t i = 0; i < names.size(); i += 5) all.push_back(names[i]);
        corpus[kUtf8CodePage] = std::move(all);
    }
    if (corpus.empty()) {
        std::cerr << "bench_code_pages: no names in " << corpusPath << "\n";
        return 1;
    }
    if (sweep) {
        std::printf("doubt  n files  right  flag unnam wrong\n");
        for (const double doubt : kDoubts) {
            for (const int size : {1, 2, 5}) {
                Tally t;
                for (const auto& [page, names] : corpus) {
                    std::mt19937 random(unsigned(page * 10 + size));
                    for (std::size_t i = 0; i < names.size(); ++i) {
                        std::vector<std::string> chosen;
                        std::vector<std::size_t> order(names.size());
                        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
                        std::shuffle(order.begin(), order.end(), random);
                        if (size == 1) order[0] = i;
                        for (int k = 0; k < size; ++k) chosen.push_back(names[order[std::size_t(k)]].text);
                        const std::string bytes = *TextCodec::forCodePage(page)->encode(settingsText(chosen));
                        if (isValidUtf8(bytes)) continue;
                        const CodePageGuess guess = guessCodePage(bytes, doubt);
                        const std::string read = TextCodec::forCodePage(guess.codePage())->decode(nameValue(bytes));
                        ++t.files;
                        bool named = false;
                        for (const auto& candidate : guess.candidates) named = named || candidate.codePage == page;
                        ++t.read[!guess.textSure() ? (named ? 1 : 2) : read == joined(chosen) ? 0 : 3];
                    }
                }
                const auto pct = [&](int n) { return 100.0 * n / std::max(1, t.files); };
                std::printf("%5.0e %2d %5d  %5.1f %5.1f %5.1f %5.2f\n", doubt, size, t.files, pct(t.read[0]),
                            pct(t.read[1]), pct(t.read[2]), pct(t.read[3]));
            }
        }
        return 0;
    }
    Folder folder;
    std::vector<std::string> methods = {"quorlane", "icu"};
#ifdef QUORLANE_WITH_UCHARDET
    methods.push_back("uchardet");
#endif
    std::map<std::string, std::map<int, Tally>> totals;  // by method and file size
    std::printf("%-9s %5s %2s %5s | %5s %5s %5s %5s | %5s %5s %5s\n", "method", "page", "n", "files", "right", "flag",
                "unnam", "wrong", "w.ok", "w.ref", "w.bad");
    for (const auto& [page, names] : corpus) {
        for (const int size : {1, 2, 5}) {
            std::mt19937 random(unsigned(page * 10 + size));
            std::vector<Case> cases;
            for (std::size_t i = 0; i < names.size(); ++i) {
                Case c{page, {}, {}};
                std::vector<std::size_t> order(names.size());
                for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
                if (size == 1) {
                    c.names.push_back(names[i].text);
                    std::swap(order[0], order[i]);
                    std::shuffle(order.begin() + 1, order.end(), random);
                } else {
                    std::shuffle(order.begin(), order.end(), random);
                    for (int k = 0; k < size; ++k) c.names.push_back(names[order[std::size_t(k)]].text);
                }
                c.added = names[order[std::size_t(size)]].text;
                cases.push_back(std::move(c));
            }
            for (const std::string& method : methods) {
                if (!only.empty() && method != only) continue;
                Tally t;
                for (const Case& c : cases) {
                    const std::string bytes = *TextCodec::forCodePage(page)->encode(settingsText(c.names));
                    ++t.files;
                    if (method == "quorlane") {
                        const auto [read, write] = readByUs(c, bytes, folder);
                        ++t.read[int(read)];
                        ++t.write[int(write)];
                    } else if (method == "icu") {
                        ++t.read[int(readByIcu(c, bytes))];
#ifdef QUORLANE_WITH_UCHARDET
                    } else {
                        ++t.read[int(readByUchardet(c, bytes))];
#endif
                    }
                }
                print(method.c_str(), page, size, t, method == "quorlane");
                Tally& all = totals[method][size];
                all.files += t.files;
                for (int k = 0; k < 4; ++k) {
                    all.read[k] += t.read[k];
                    all.write[k] += t.write[k];
                }
            }
        }
    }
    for (const auto& [method, bySize] : totals)
        for (const auto& [size, t] : bySize) print(method.c_str(), 0, size, t, method == "quorlane");
    return 0;
}
