#include "encoding_decision.h"

#include <memory>
#include <optional>

#include "city_record.h"
#include "device_settings.h"
#include "text_codec.h"

namespace quorlane {

std::string FileEncoding::describe() const {
    std::string text = TextCodec::describe(codePage);
    switch (source) {
    case Source::Utf8: break;
    case Source::Named: text += ", named with --codepage"; break;
    case Source::Stored: text += ", named in the file"; break;
    case Source::Detected: text += ", detected"; break;
    }
    return text;
}

namespace {

// A code page named by [File] CodePage that we can read, or 0.
int storedCodePage(const IniDocument& document) {
    const std::optional<std::string_view> value = document.find(key::kCodePage.section, key::kCodePage.name);
    const int page = value ? leadingNumber(*value) : 0;
    return page > 0 && TextCodec::forCodePage(page) ? page : 0;
}

}  // namespace

DecidedFile decideEncoding(std::string bytes, int namedCodePage, const FileEncoding* previous) {
    DecidedFile decided;
    const bool ascii = isAscii(bytes);
    const bool utf8 = ascii || isValidUtf8(bytes);
    if (utf8 && (!ascii || std::string_view(bytes).starts_with("\xEF\xBB\xBF"))) {
        decided.document = IniDocument(std::move(bytes), TextCodec::utf8());
        decided.encoding.utf8Text = true;
        return decided;
    }
    IniDocument provisional(std::move(bytes), ascii ? TextCodec::utf8() : TextCodec::forCodePage(1252));
    FileEncoding encoding;
    if (namedCodePage != 0) {
        encoding = {namedCodePage, FileEncoding::Source::Named};
    } else if (const int stored = storedCodePage(provisional)) {
        encoding = {stored, FileEncoding::Source::Stored};
    } else if (ascii) {
        encoding = {kUtf8CodePage, FileEncoding::Source::Utf8};
    } else if (previous && previous->codePage != kUtf8CodePage) {
        // The file keeps the code page this run found it in, whatever it holds now.
        encoding = *previous;
    } else {
        encoding = {detectCodePage(provisional.bytes()), FileEncoding::Source::Detected};
    }
    if (ascii && encoding.codePage == kUtf8CodePage) encoding.source = FileEncoding::Source::Utf8;
    std::shared_ptr<const TextCodec> codec = TextCodec::forCodePage(encoding.codePage);
    if (codec.get() == &provisional.codec()) {
        decided.document = std::move(provisional);
    } else {
        decided.document = IniDocument(provisional.bytes(), std::move(codec));
    }
    decided.encoding = encoding;
    return decided;
}

}  // namespace quorlane
