#pragma once
// How the bytes of a settings file become text and back. A file is UTF-8, or
// in one of the Windows code pages that files from Windows machines use
// (single-byte such as 1252, double-byte such as 932). Everything above the
// settings layer sees UTF-8 text; only this class knows the file's bytes.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.h"

struct UConverter;

namespace quorlane {


// Bytes a code page has no character for are carried as U+10FE00 + byte: a
// private-use range no Windows code page maps anything to.
inline constexpr char32_t kByteEscapeBase = 0x10FE00;
constexpr bool isByteEscape(char32_t c) { return c >= kByteEscapeBase && c <= kByteEscapeBase + 0xFF; }

class TextCodec {
public:
    // UTF-8: bytes pass through unchanged, valid or not.
    static std::shared_ptr<const TextCodec> utf8();
    // The Windows code page `codePage`, or null when it is not one we read.
    static std::shared_ptr<const TextCodec> forCodePage(int codePage);
    // The code pages a settings file may be in, UTF-8 first.
    static const std::vector<int>& supportedCodePages();
    // "UTF-8", "Windows-1252 (Western)", "Windows-932 (Japanese)", ...
    static std::string describe(int codePage);

    ~TextCodec();
    TextCodec(const TextCodec&) = delete;
    TextCodec& operator=(const TextCodec&) = delete;

    int codePage() const { return m_codePage; }
    bool isUtf8() const { return m_codePage == kUtf8CodePage; }
    std::string name() const { return describe(m_codePage); }

    // The bytes as UTF-8 text. A byte the code page has no character for
    // becomes the private-use character U+10FE00 + byte, which encode() turns
    // back into that byte, so nothing read is lost when it is written again.
    std::string decode(std::string_view bytes) const;
    // The text in the file's bytes; nothing when a character has no place in
    // the code page, or the bytes would not read back as the same text
    // (`missing` then names the first such character). A character the code
    // page holds only as a letter and combining marks (Vietnamese tones in
    // 1258) is written so.
    std::optional<std::string> encode(std::string_view text, std::string* missing = nullptr) const;
    // How many bytes the character at `pos` takes (1 for ASCII, which every
    // code page here keeps as single bytes). A double-byte character's second
    // byte may look like "[", "]" or "\", so parsers step over whole characters.
    std::size_t charLength(std::string_view bytes, std::size_t pos) const;
    // Whether some character is more than one byte long.
    bool multiByte() const { return m_multiByte; }

private:
    TextCodec(int codePage, UConverter* converter, bool multiByte);
    std::optional<std::string> convert(std::string_view text, std::string* missing) const;
    // `text` with each character the code page lacks spelt as a letter it
    // holds and combining marks it holds, where there is such a spelling.
    std::string decomposed(std::string_view text) const;
    // ASCII bytes are themselves in every Windows code page; ICU's table
    // for 932 is IBM's, which trades 1A, 1C and 7F among their control
    // characters. These undo that around each conversion (see the constructor).
    void asciiFromConverter(std::u16string& units) const;
    void asciiToConverter(std::u16string& units) const;

    int m_codePage;
    UConverter* m_converter;  // null for UTF-8
    UConverter* m_stepper = nullptr;  // for charLength() of multi-byte code pages
    bool m_multiByte;
    // For each ASCII byte, the unit the converter reads it as, and the reverse;
    // empty when the converter reads every ASCII byte as itself.
    std::u16string m_asciiRead, m_asciiByte;
    mutable std::mutex m_mutex;  // an ICU converter keeps state between calls
};

// The code page a --codepage argument (or [File] CodePage) names, or 0 when it
// names none we read. 65001 names UTF-8.
int codePageArgument(std::string_view text);
// Why such an argument was refused: "--codepage takes ... not 'TEXT'".
std::string codePageArgumentProblem(std::string_view text);
// The code pages such an argument may name: "874 932 ... 1258 or 65001 for UTF-8".
std::string codePageArgumentValues();

// UTF-16 bytes (with or without their byte-order mark, which is kept as
// U+FEFF) as UTF-8; nothing when they are not well-formed UTF-16, `problem`
// then saying why.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string* problem = nullptr);
// Well-formed UTF-8 text as UTF-16 bytes.
std::string utf8ToUtf16(std::string_view text, bool bigEndian);

// Whether `bytes` is well-formed UTF-8 (a leading byte-order mark is allowed).
bool isValidUtf8(std::string_view bytes);
bool isAscii(std::string_view bytes);

}  // namespace quorlane
