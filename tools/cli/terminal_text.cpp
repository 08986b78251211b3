/*
 * Converts text between UTF-8 and the terminal's codeset with an ICU converter. With no converter,
 * used when the codeset counts as UTF-8 or ICU cannot open it, bytes pass through both ways.
 * fromTerminal decodes strictly and returns nothing on any bad input. toTerminal converts runs of
 * valid UTF-8, copies other bytes unchanged and puts "?" for characters the codeset lacks.
 * TerminalStream applies toTerminal to each line, or to the pending piece at a flush, through
 * LineStream.
 */
#include "terminal_text.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace quorlane {

namespace {

bool meansUtf8(std::string codeset) {
    // Upper-cased first, so "utf-8" matches too; the ASCII names pass through because ASCII bytes
    // are already valid UTF-8.
    std::transform(codeset.begin(), codeset.end(), codeset.begin(), [](unsigned char c) { return std::toupper(c); });
    return codeset.empty() || codeset == "UTF-8" || codeset == "UTF8" || codeset == "ANSI_X3.4-1968" ||
           codeset == "ASCII" || codeset == "US-ASCII";
}

}  // namespace

TerminalText::TerminalText(const std::string& codeset) {
    if (meansUtf8(codeset)) return;
    UErrorCode error = U_ZERO_ERROR;
    m_converter = ucnv_open(codeset.c_str(), &error);
    if (U_FAILURE(error)) {
        m_converter = nullptr;  // an encoding ICU does not know: pass bytes through
        return;
    }
    error = U_ZERO_ERROR;
    // Unmappable characters in toTerminal become "?" instead of ICU's default substitute.
    ucnv_setSubstChars(m_converter, "?", 1, &error);
}

TerminalText::~TerminalText() {
    if (m_converter) ucnv_close(m_converter);
}

std::optional<std::string> TerminalText::fromTerminal(std::string_view bytes) const {
    if (!m_converter) return std::string(bytes);
    UErrorCode error = U_ZERO_ERROR;
    // The STOP callback makes an invalid or unmappable byte an error rather than a substitute, so
    // fromTerminal reports bad input instead of guessing.
    ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_resetToUnicode(m_converter);
    // Room for two UTF-16 units per input byte, plus one for the terminator.
    std::u16string units(bytes.size() * 2 + 1, u'\0');
    const int32_t length = ucnv_toUChars(m_converter, reinterpret_cast<UChar*>(units.data()), int32_t(units.size()),
                                         bytes.data(), int32_t(bytes.size()), &error);
    if (U_FAILURE(error)) return std::nullopt;
    // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair, two units, needs four), so
    // length * 3 + 1 bytes always hold the result.
    std::string text(std::size_t(length) * 3 + 1, '\0');
    int32_t written = 0;
    error = U_ZERO_ERROR;
    u_strToUTF8(text.data(), int32_t(text.size()), &written, reinterpret_cast<const UChar*>(units.data()), length,
                &error);
    if (U_FAILURE(error)) return std::nullopt;
    text.resize(std::size_t(written));
    return text;
}

std::string TerminalText::toTerminal(std::string_view text) const {
    if (!m_converter) return std::string(text);
    std::string out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(text.size());
    // Runs of valid UTF-8 are converted; any other byte is written as it is.
    int32_t i = 0;
    // For "caf" + C3 A9 + FF + "!", the inner loop gathers "café" and stops at FF; that run is
    // converted, FF is copied as it is, and the next pass converts "!".
    while (i < length) {
        int32_t end = i;
        std::u16string units;
        while (end < length) {
            const int32_t at = end;
            UChar32 c = 0;
            U8_NEXT(s, end, length, c);
            if (c < 0) {
                // Rewound to the bad byte, so it is copied raw below rather than skipped.
                end = at;
                break;
            }
            if (c < 0x10000) {
                units += char16_t(c);
            } else {
                units += char16_t(U16_LEAD(c));
                units += char16_t(U16_TRAIL(c));
            }
        }
        if (!units.empty()) {
            UErrorCode error = U_ZERO_ERROR;
            ucnv_resetFromUnicode(m_converter);
            // Each UTF-16 unit becomes at most the converter's largest character size, plus one
            // byte for the terminator.
            std::string bytes(units.size() * std::size_t(ucnv_getMaxCharSize(m_converter)) + 1, '\0');
            const int32_t size = ucnv_fromUChars(m_converter, bytes.data(), int32_t(bytes.size()),
                                                 reinterpret_cast<const UChar*>(units.data()), int32_t(units.size()),
                                                 &error);
            // U_STRING_NOT_TERMINATED_WARNING means the output exactly filled the buffer; `size`
            // bytes are still complete.
            if (U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING) out.append(bytes.data(), std::size_t(size));
        }
        if (end < length) out += char(s[end++]);
        i = end;
    }
    return out;
}

// Converted a line at a time (and what is pending at a flush), so a
// character split over two writes is converted once.
TerminalStream::TerminalStream(std::ostream& target, const TerminalText& text)
    : LineStream(target, {[&text](std::string_view piece, bool) { return text.toTerminal(piece); },
                          OpenLine::AtFlush, false}) {}

}  // namespace quorlane
