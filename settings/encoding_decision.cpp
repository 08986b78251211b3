#include "encoding_decision.h"

#include <memory>
#include <optional>

#include "device_settings.h"

namespace quorlane {

std::string FileEncoding::describe() const {
    std::string text = TextCodec::describe(codePage);
    switch (source) {
    case Source::Utf8:
    case Source::ByteOrderMark: break;
    case Source::Named: text += ", named with --codepage"; break;
    case Source::Stored: text += ", named in the file"; break;
    case Source::Detected: text += ", detected"; break;
    }
    return text;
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

}  // namespace

DecidedFile decideEncoding(std::string bytes, int namedCodePage, const FileEncoding* previous) {
    const std::string_view view = bytes;
    if (view.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || view.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return unreadable("it is UTF-32 text, which settings files are never written in");
    if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
        const bool bigEndian = view.front() == '\xFE';
        std::string why;
        std::optional<std::string> text = utf16ToUtf8(view, bigEndian, &why);
        if (!text) return unreadable(why);
        DecidedFile decided;
        decided.document = IniDocument(std::move(*text), TextCodec::utf8());
        decided.encoding = {bigEndian ? kUtf16BeCodePage : kUtf16LeCodePage, FileEncoding::Source::ByteOrderMark, true};
        decided.utf16Bytes = std::move(bytes);
        return decided;
    }

    const bool ascii = isAscii(bytes);
    const bool utf8 = ascii || isValidUtf8(bytes);
    DecidedFile decided;
    if (utf8 && view.starts_with(kUtf8Bom)) {
        decided.document = IniDocument(std::move(bytes), TextCodec::utf8());
        decided.encoding.utf8Text = true;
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
    if (!encoding && utf8) encoding = FileEncoding{kUtf8CodePage, FileEncoding::Source::Utf8};
    if (!encoding && previous && previous->codePage != kUtf8CodePage && !previous->utf16()) {
        // The file keeps the code page this run found it in, whatever it holds now.
        encoding = *previous;
    }
    if (!encoding) encoding = FileEncoding{detectCodePage(provisional.bytes()), FileEncoding::Source::Detected};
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
