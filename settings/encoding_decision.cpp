#include "encoding_decision.h"

#include <memory>
#include <optional>

#include "code_page_guess.h"
#include "device_settings.h"

namespace quorlane {

std::string FileEncoding::describe() const {
    std::string text = TextCodec::describe(codePage);
    switch (source) {
    case Source::Utf8: text += sure() ? "" : ", not sure"; break;
    case Source::ByteOrderMark: break;
    case Source::NulBytes: text += " without a byte-order mark"; break;
    case Source::Named: text += ", named with --codepage"; break;
    case Source::Stored: text += ", named in the file"; break;
    case Source::Detected: text += sure() ? ", detected" : ", detected, not sure"; break;
    }
    return text;
}

std::string FileEncoding::likely() const {
    // The likeliest few by name.
    constexpr std::size_t kNamed = 3;
    const std::size_t named = candidates.size() <= kNamed + 1 ? candidates.size() : kNamed;
    std::string text;
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) text += i + 1 == candidates.size() ? " or " : ", ";
        text += TextCodec::describe(candidates[i]);
    }
    if (named < candidates.size()) text += " or " + std::to_string(candidates.size() - named) + " others";
    return text;
}

std::string FileEncoding::doubt() const {
    if (sure()) return {};
    if (textSure())
        return "its code page is not certain: its names read the same in " + likely() +
               ", but a new name may not be written the same in each";
    return "its names may be read wrong: they fit " + likely() + " about as well";
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// What [File] CodePage names: a code page that serves these bytes, or 0
// (none named, or one that cannot serve: `problem` then says why).
int storedCodePage(const IniDocument& document, bool utf8, std::string& problem) {
    const std::optional<std::string_view> value = document.find(key::kCodePage.section, key::kCodePage.name);
    if (!value) return 0;
    const std::string_view text = trimmed(*value);
    if (text.empty() || text == "0") return 0;  // 0: detect
    const std::string shown = "[" + std::string(key::kCodePage.section) + "] " + std::string(key::kCodePage.name) +
                              "=" + document.codec().decode(text);
    const int page = codePageArgument(text);
    if (page == 0) {
        problem = shown + " names no code page this program reads (" + codePageArgumentValues() +
                  "), so the file is read as if it named none";
    } else if (page == kUtf8CodePage && !utf8) {
        problem = shown + " names UTF-8, but the file is not valid UTF-8, so it is read as if it named no code page";
    } else {
        return page;
    }
    return 0;
}

void addProblem(std::string& problems, const std::string& problem) {
    if (problem.empty()) return;
    if (!problems.empty()) problems += "\n";
    problems += problem;
}

DecidedFile unreadable(std::string why) {
    DecidedFile decided;
    decided.error = std::move(why);
    return decided;
}

// Whether `bytes`, which have no byte-order mark, are UTF-16 all the same:
// a settings file is mostly ASCII, which UTF-16 writes with a NUL byte beside
// each character (after it little-endian, before it big-endian); text in any
// other encoding holds no NUL bytes. Nothing when they are not.
std::optional<bool> utf16WithoutMark(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.size() % 2 != 0 || bytes.find('\0') == std::string_view::npos) return std::nullopt;
    std::size_t evenNuls = 0, oddNuls = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        evenNuls += bytes[i] == '\0' ? 1 : 0;
        oddNuls += bytes[i + 1] == '\0' ? 1 : 0;
    }
    const std::size_t units = bytes.size() / 2;
    if (oddNuls * 4 >= units && evenNuls * 4 <= oddNuls) return false;
    if (evenNuls * 4 >= units && oddNuls * 4 <= evenNuls) return true;
    return std::nullopt;
}

// What a code page named for the run does not change, said.
std::string namedButNotUsed(int namedCodePage, const std::string& why) {
    if (namedCodePage == 0) return {};
    return "--codepage " + std::to_string(namedCodePage) + " is not used: " + why;
}

// Text of the UTF-8 candidate's guess at most this many bytes beyond ASCII
// long is weighed against the code pages; longer valid UTF-8 is UTF-8 (text in
// a code page that happens to be valid UTF-8 is ever rarer as it grows).
constexpr std::size_t kWeighedUtf8 = 64;

std::size_t bytesBeyondAscii(std::string_view bytes) {
    std::size_t n = 0;
    for (char c : bytes) n += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    return n;
}

}  // namespace

DecidedFile decideEncoding(std::string bytes, int namedCodePage, const FileEncoding* previous) {
    const std::string_view view = bytes;
    if (view.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || view.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return unreadable("it is UTF-32 text, which settings files are never written in");
    const bool marked = view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF");
    const std::optional<bool> unmarked = marked ? std::nullopt : utf16WithoutMark(view);
    if (marked || unmarked) {
        const bool bigEndian = marked ? view.front() == '\xFE' : *unmarked;
        std::string why;
        std::optional<std::string> text = utf16ToUtf8(view, bigEndian, &why);
        if (!text) {
            if (marked) return unreadable(why);
            return unreadable("it holds NUL bytes as UTF-16 text does, but is no UTF-16 text: " + why.substr(why.find("but ") + 4));
        }
        DecidedFile decided;
        decided.document = IniDocument(std::move(*text), TextCodec::utf8());
        decided.encoding = {bigEndian ? kUtf16BeCodePage : kUtf16LeCodePage,
                            marked ? FileEncoding::Source::ByteOrderMark : FileEncoding::Source::NulBytes, true};
        decided.encoding.problem = namedButNotUsed(
            namedCodePage, marked ? "the file starts with a byte-order mark, which says it is " + decided.encoding.describe()
                                  : "the file is " + decided.encoding.describe());
        decided.utf16Bytes = std::move(bytes);
        return decided;
    }

    const bool ascii = isAscii(bytes);
    const bool utf8 = ascii || isValidUtf8(bytes);
    DecidedFile decided;
    if (utf8 && view.starts_with(kUtf8Bom)) {
        decided.document = IniDocument(std::move(bytes), TextCodec::utf8());
        decided.encoding.utf8Text = true;
        decided.encoding.problem =
            namedButNotUsed(namedCodePage, "the file starts with a byte-order mark, which says it is UTF-8");
        return decided;
    }
    IniDocument provisional(std::move(bytes), utf8 ? TextCodec::utf8() : TextCodec::forCodePage(1252));
    std::string problems;
    std::optional<FileEncoding> encoding;
    if (namedCodePage != 0) {
        if (namedCodePage != kUtf8CodePage || utf8) {
            encoding = FileEncoding{namedCodePage, FileEncoding::Source::Named};
        } else {
            addProblem(problems, "--codepage 65001 names UTF-8, but the file is not valid UTF-8, so it is read as if "
                                 "no code page were named");
        }
    }
    std::string storedProblem;
    const int stored = storedCodePage(provisional, utf8, storedProblem);
    if (!encoding) {
        if (stored != 0) encoding = FileEncoding{stored, FileEncoding::Source::Stored};
        addProblem(problems, storedProblem);
    }
    if (!encoding && utf8) {
        encoding = FileEncoding{kUtf8CodePage, FileEncoding::Source::Utf8};
        // A few names in a code page may happen to be valid UTF-8 (梅森 in 936
        // is "÷ɭ"): UTF-8 holds unless a code page fits better, and then the
        // file is said to be in doubt.
        if (!ascii && bytesBeyondAscii(view) <= kWeighedUtf8) {
            const CodePageGuess guess = guessCodePage(view);
            if (guess.codePage() != kUtf8CodePage) {
                encoding->candidates.push_back(kUtf8CodePage);
                for (const CodePageGuess::Candidate& candidate : guess.candidates)
                    if (candidate.codePage != kUtf8CodePage) encoding->candidates.push_back(candidate.codePage);
                encoding->namesAlike = false;
            }
        }
    }
    if (!encoding && previous && previous->codePage != kUtf8CodePage && !previous->utf16()) {
        // The file keeps the code page this run found it in, whatever it holds now.
        encoding = *previous;
    }
    if (!encoding) {
        const CodePageGuess guess = guessCodePage(provisional.bytes());
        encoding = FileEncoding{guess.codePage(), FileEncoding::Source::Detected};
        if (!guess.sure()) {
            for (const CodePageGuess::Candidate& candidate : guess.candidates) encoding->candidates.push_back(candidate.codePage);
            encoding->namesAlike = guess.textSure();
        }
    }
    encoding->utf8Text = encoding->codePage == kUtf8CodePage && !ascii;
    encoding->problem = problems;

    std::shared_ptr<const TextCodec> codec = TextCodec::forCodePage(encoding->codePage);
    if (codec.get() == &provisional.codec()) {
        decided.document = std::move(provisional);
    } else {
        decided.document = IniDocument(provisional.bytes(), std::move(codec));
    }
    decided.encoding = std::move(*encoding);
    return decided;
}

std::string fileBytesOf(std::string text, const FileEncoding& encoding) {
    if (!encoding.utf16()) return text;
    return utf8ToUtf16(text, encoding.codePage == kUtf16BeCodePage);
}

}  // namespace quorlane
