/*
 * Converts settings-file bytes between a Windows code page and UTF-8 with ICU converters, and adds
 * UTF-16 conversion and ASCII and UTF-8 checks. forCodePage builds one shared TextCodec per code
 * page and gives its converter a read callback that turns bytes with no character into private-use
 * escapes. decode reads bytes into UTF-16, undoes any ASCII reordering by the converter, composes
 * Vietnamese text and returns UTF-8. encode goes the other way through convert, whose write
 * callback turns escapes back into bytes, retries with a decomposed spelling, and accepts only
 * bytes that decode to the same text. Converters keep state between calls, so each use resets them
 * under the codec's mutex.
 */
#include "text_codec.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace quorlane {

namespace {

bool isEscape(UChar32 c) { return c >= 0 && isByteEscape(static_cast<char32_t>(c)); }

// Called by ICU for bytes the code page cannot read. Each byte b is written as the code point
// kByteEscapeBase + b, as its two surrogate units, so byte 0x81 becomes U+10FE81. Clearing the
// error lets the conversion go on past those bytes.
void escapeBytes(const void*, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                 UConverterCallbackReason reason, UErrorCode* error) {
    // Later reasons are bookkeeping calls with no bytes to write.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
    *error = U_ZERO_ERROR;
    for (int32_t i = 0; i < length && U_SUCCESS(*error); ++i) {
        const UChar32 c = static_cast<UChar32>(kByteEscapeBase) + static_cast<unsigned char>(codeUnits[i]);
        const UChar pair[2] = {U16_LEAD(c), U16_TRAIL(c)};
        ucnv_cbToUWriteUChars(args, pair, 2, 0, error);
    }
}

// Turns escapes back into their bytes; any other character the code page
// cannot hold stops the conversion and is remembered.
void unescapeBytes(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32 codePoint,
                   UConverterCallbackReason reason, UErrorCode* error) {
    // Only unassigned, illegal or irregular input carries a character to handle here.
    if (reason > UCNV_IRREGULAR) return;
    if (isEscape(codePoint)) {
        *error = U_ZERO_ERROR;
        const char byte = static_cast<char>(codePoint - static_cast<UChar32>(kByteEscapeBase));
        ucnv_cbFromUWriteBytes(args, &byte, 1, 0, error);
        return;
    }
    // `context` is the UChar32 that convert() passes in, starting at -1. Only the first unheld
    // character is kept, and because the error stays set, ICU stops the conversion.
    auto* missing = static_cast<UChar32*>(const_cast<void*>(context));
    if (*missing < 0) *missing = codePoint;
}

// Gives "?" when `c` cannot be written as UTF-8, such as a surrogate or a value past U+10FFFF.
std::string utf8Of(UChar32 c) {
    char buffer[4];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(buffer, length, 4, c, failed);
    return failed ? std::string("?") : std::string(buffer, std::size_t(length));
}

// The code pages read besides UTF-8, with the names describe() shows. forCodePage refuses any page
// not listed here.
const std::map<int, const char*>& codePageNames() {
    static const std::map<int, const char*> names = {
        {874, "Thai"},         {932, "Japanese"},        {936, "Simplified Chinese"}, {949, "Korean"},
        {950, "Traditional Chinese"}, {1250, "Central European"}, {1251, "Cyrillic"}, {1252, "Western"},
        {1253, "Greek"},       {1254, "Turkish"},         {1255, "Hebrew"},            {1256, "Arabic"},
        {1257, "Baltic"},      {1258, "Vietnamese"},
    };
    return names;
}

// UTF-8 text as UTF-16 units; invalid bytes become U+FFFD.
std::u16string unitsOf(std::string_view text) {
    // UTF-16 never needs more units than UTF-8 has bytes, so size + 1 holds the result and a
    // terminator. On failure the result is empty.
    std::u16string units(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units.data()), int32_t(units.size()), &length, text.data(),
                         int32_t(text.size()), 0xFFFD, nullptr, &error);
    units.resize(U_SUCCESS(error) ? std::size_t(length) : 0);
    return units;
}

std::string utf8Of(const std::u16string& units) {
    // Each UTF-16 unit gives at most three UTF-8 bytes (a surrogate pair gives four for two
    // units), so three per unit plus one always suffices.
    std::string text(units.size() * 3 + 1, '\0');
    int32_t written = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(text.data(), int32_t(text.size()), &written, reinterpret_cast<const UChar*>(units.data()),
                       int32_t(units.size()), 0xFFFD, nullptr, &error);
    text.resize(U_SUCCESS(error) ? std::size_t(written) : 0);
    return text;
}

std::u16string normalized(const UNormalizer2* form, const std::u16string& units) {
    // Leaves room for normalizations that lengthen text. On any failure the input comes back
    // unchanged instead of cut short.
    std::u16string out(units.size() * 4 + 4, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = unorm2_normalize(form, reinterpret_cast<const UChar*>(units.data()), int32_t(units.size()),
                                            reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &error);
    if (U_FAILURE(error)) return units;
    out.resize(std::size_t(length));
    return out;
}

// Null when ICU cannot load the form; callers then skip normalizing.
const UNormalizer2* nfc() {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* form = unorm2_getNFCInstance(&error);
    return U_SUCCESS(error) ? form : nullptr;
}

const UNormalizer2* nfd() {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* form = unorm2_getNFDInstance(&error);
    return U_SUCCESS(error) ? form : nullptr;
}

// Vietnamese (1258) writes most toned letters as a letter and a combining
// tone mark; read back, they are composed, as typed text is.
bool composesOnRead(int codePage) { return codePage == 1258; }

// ICU names these tables "windows-NNNN", so 1252 opens "windows-1252". Null when ICU has no such
// converter.
UConverter* openConverter(int codePage) {
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &error);
    return U_SUCCESS(error) ? converter : nullptr;
}

}  // namespace

TextCodec::TextCodec(int codePage, UConverter* converter, bool multiByte)
    : m_codePage(codePage), m_converter(converter), m_multiByte(multiByte) {
    // Steps over characters with the standard callbacks, which take a
    // malformed sequence as one unit: all a parser needs.
    if (m_multiByte) m_stepper = openConverter(codePage);
    // What the converter reads each ASCII byte as. Left as it is, a byte
    // would read one way on a line of ASCII (which never reaches the
    // converter) and another next to Japanese text, and what is written
    // would not be what Windows reads.
    if (!m_converter) return;
    // Each byte 0..0x7F is run through the converter alone. If any byte fails, gives more than one
    // unit, gives a non-ASCII unit, or repeats an earlier unit, both tables stay empty. When set,
    // the two tables are inverse permutations of 0..0x7F.
    std::u16string read(0x80, u'\0'), byte(0x80, u'\0');
    std::vector<bool> seen(0x80, false);
    bool same = true;
    for (int b = 0; b < 0x80; ++b) {
        const char in = char(b);
        UChar out[2] = {};
        UErrorCode error = U_ZERO_ERROR;
        // Reset before each byte so state left by the previous byte cannot change how this one
        // reads.
        ucnv_resetToUnicode(m_converter);
        const int32_t length = ucnv_toUChars(m_converter, out, 2, &in, 1, &error);
        // Only a converter that trades ASCII among itself is put right.
        if (U_FAILURE(error) || length != 1 || out[0] >= 0x80 || seen[out[0]]) return;
        seen[out[0]] = true;
        read[std::size_t(b)] = out[0];
        byte[out[0]] = char16_t(b);
        // `same` stays true only if every byte reads as itself; then the tables stay empty and
        // conversions skip remapping.
        same = same && out[0] == b;
    }
    ucnv_resetToUnicode(m_converter);
    if (same) return;
    m_asciiRead = std::move(read);
    m_asciiByte = std::move(byte);
}

// After decoding, a unit the converter gave for an ASCII byte becomes that byte. For example, if
// byte 0x1A reads as 0x1C, then byte[0x1C] is 0x1A and a decoded 0x1C turns back into 0x1A.
void TextCodec::asciiFromConverter(std::u16string& units) const {
    if (m_asciiByte.empty()) return;
    for (char16_t& unit : units)
        if (unit < 0x80) unit = m_asciiByte[unit];
}

// The reverse, before encoding: each ASCII unit becomes the unit the converter reads that byte as,
// so the converter writes the intended byte.
void TextCodec::asciiToConverter(std::u16string& units) const {
    if (m_asciiRead.empty()) return;
    for (char16_t& unit : units)
        if (unit < 0x80) unit = m_asciiRead[unit];
}

// The codec owns both converters once forCodePage hands the first one over.
TextCodec::~TextCodec() {
    if (m_converter) ucnv_close(m_converter);
    if (m_stepper) ucnv_close(m_stepper);
}

// One UTF-8 codec with no converter serves the whole program, so decode and encode pass its text
// through.
std::shared_ptr<const TextCodec> TextCodec::utf8() {
    static const std::shared_ptr<const TextCodec> codec(new TextCodec(kUtf8CodePage, nullptr, false));
    return codec;
}

// Codecs are cached per code page for the life of the program. This mutex guards only the map and
// creation, and each codec's own mutex guards its converters. A failed open leaves an empty entry,
// so a later call tries again.
std::shared_ptr<const TextCodec> TextCodec::forCodePage(int codePage) {
    if (codePage == kUtf8CodePage) return utf8();
    if (!codePageNames().count(codePage)) return nullptr;
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const TextCodec>> codecs;
    std::lock_guard lock(mutex);
    auto& codec = codecs[codePage];
    if (!codec) {
        UConverter* converter = openConverter(codePage);
        if (!converter) return nullptr;
        UErrorCode error = U_ZERO_ERROR;
        // Only the read callback is set here. The write callback is set again on each convert()
        // call because it carries a per-call context.
        ucnv_setToUCallBack(converter, escapeBytes, nullptr, nullptr, nullptr, &error);
        // True when a character may take more than one byte, as in 932. Single-byte pages such as
        // 1252 get no stepper.
        codec.reset(new TextCodec(codePage, converter, ucnv_getMaxCharSize(converter) > 1));
    }
    return codec;
}

const std::vector<int>& TextCodec::supportedCodePages() {
    static const std::vector<int> pages = [] {
        std::vector<int> list{kUtf8CodePage};
        // std::map iterates in key order, so the pages follow UTF-8 in ascending order.
        for (const auto& [page, name] : codePageNames()) list.push_back(page);
        return list;
    }();
    return pages;
}

std::string TextCodec::describe(int codePage) {
    if (codePage == kUtf8CodePage) return "UTF-8";
    if (codePage == kUtf16LeCodePage) return "UTF-16 LE";
    if (codePage == kUtf16BeCodePage) return "UTF-16 BE";
    const auto it = codePageNames().find(codePage);
    // Pages outside the map still get a description: 437 gives "code page 437".
    if (it == codePageNames().end()) return "code page " + std::to_string(codePage);
    return "Windows-" + std::to_string(codePage) + " (" + it->second + ")";
}

std::string TextCodec::decode(std::string_view bytes) const {
    // Without a converter, or for ASCII-only bytes, the bytes are returned as they are and the
    // lock is never taken.
    if (!m_converter || isAscii(bytes)) return std::string(bytes);
    std::lock_guard lock(m_mutex);
    // Each byte gives at most one character of two UTF-16 units.
    std::u16string units(bytes.size() * 2 + 1, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    // Reset so a partial character left by an earlier call cannot join the first bytes.
    ucnv_resetToUnicode(m_converter);
    const int32_t length = ucnv_toUChars(m_converter, reinterpret_cast<UChar*>(units.data()), int32_t(units.size()),
                                         bytes.data(), int32_t(bytes.size()), &error);
    // The warning only means no terminator was written. Any real failure returns the raw bytes
    // undecoded.
    if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) return std::string(bytes);
    units.resize(std::size_t(length));
    asciiFromConverter(units);
    if (composesOnRead(m_codePage)) {
        if (const UNormalizer2* form = nfc()) units = normalized(form, units);
    }
    return utf8Of(units);
}

std::optional<std::string> TextCodec::convert(std::string_view text, std::string* missing) const {
    // Invalid UTF-8 becomes U+FFFD here, and the lock is taken only after this work, which touches
    // no converter state.
    std::u16string units = unitsOf(text);
    asciiToConverter(units);
    std::lock_guard lock(m_mutex);
    UChar32 unmapped = -1;
    UErrorCode error = U_ZERO_ERROR;
    // Reinstalled on each call so the callback points at this call's `unmapped`.
    ucnv_setFromUCallBack(m_converter, unescapeBytes, &unmapped, nullptr, nullptr, &error);
    ucnv_resetFromUnicode(m_converter);
    // Each UTF-16 unit becomes at most the converter's largest character size in bytes, plus one
    // for a terminator.
    std::string bytes(units.size() * std::size_t(ucnv_getMaxCharSize(m_converter)) + 1, '\0');
    error = U_ZERO_ERROR;
    const int32_t size = ucnv_fromUChars(m_converter, bytes.data(), int32_t(bytes.size()),
                                         reinterpret_cast<const UChar*>(units.data()), int32_t(units.size()), &error);
    if (unmapped >= 0 || (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING)) {
        // `missing` is set to the first unheld character, or emptied when the failure came from
        // ICU itself.
        if (missing) *missing = unmapped >= 0 ? utf8Of(unmapped) : std::string();
        return std::nullopt;
    }
    bytes.resize(std::size_t(size));
    return bytes;
}

std::string TextCodec::decomposed(std::string_view text) const {
    const UNormalizer2* compose = nfc();
    const UNormalizer2* decompose = nfd();
    if (!compose || !decompose) return std::string(text);
    // A piece is held when it converts with no unheld character.
    const auto holds = [&](const std::u16string& units) { return convert(utf8Of(units), nullptr).has_value(); };
    // The text is fully decomposed, then split into runs of one base and the combining marks after
    // it. For each run, subsets of its marks are tried. The base and the subset are recomposed,
    // and the result is kept only if it forms one code point and it, and each left-out mark,
    // convert alone. For marks a and b, subsets 0..3 are {}, {a}, {b}, {a,b}. Counts no larger
    // than the best are skipped, so the first held subset of the largest size wins.
    const std::u16string units = normalized(decompose, unitsOf(text));
    std::u16string out;
    for (std::size_t i = 0; i < units.size();) {
        // A letter and the combining marks after it.
        std::vector<std::u16string> marks;
        // A lead surrogate with a unit after it takes two units as the base; anything else takes
        // one.
        std::size_t next = i + std::size_t(U16_IS_LEAD(units[i]) && i + 1 < units.size() ? 2 : 1);
        const std::u16string base = units.substr(i, next - i);
        while (next < units.size()) {
            UChar32 c = 0;
            std::size_t after = next;
            U16_NEXT(units.data(), after, units.size(), c);
            // A character of combining class 0 starts the next run.
            if (u_getCombiningClass(c) == 0) break;
            marks.push_back(units.substr(next, after - next));
            next = after;
        }
        i = next;
        // The most marks composed into one character the code page holds,
        // each other mark held on its own.
        std::u16string best;
        // Four marks give 16 subsets. With more, only subset 0 is tried: the base alone, with
        // every mark kept separate.
        const unsigned subsets = marks.size() <= 4 ? 1u << marks.size() : 1u;
        int bestCount = -1;
        for (unsigned subset = 0; subset < subsets; ++subset) {
            const int count = __builtin_popcount(subset);
            if (count <= bestCount) continue;
            std::u16string composed = base, rest;
            for (std::size_t m = 0; m < marks.size(); ++m) ((subset >> m) & 1 ? composed : rest) += marks[m];
            composed = normalized(compose, composed);
            // Only one code point is accepted: a single unit or a surrogate pair.
            if (composed.size() > 2 || (composed.size() == 2 && !U16_IS_LEAD(composed[0]))) continue;
            bool held = holds(composed);
            // Each left-out mark must also be held on its own, since it is written after the
            // composed character.
            for (std::size_t m = 0; held && m < marks.size(); ++m) held = ((subset >> m) & 1) || holds(marks[m]);
            if (!held) continue;
            best = composed + rest;
            bestCount = count;
        }
        // With no held subset, the run stays as NFD spelt it.
        if (bestCount < 0) {
            best = base;
            for (const std::u16string& mark : marks) best += mark;
        }
        out += best;
    }
    return utf8Of(out);
}

std::optional<std::string> TextCodec::encode(std::string_view text, std::string* missing) const {
    if (!m_converter || isAscii(text)) return std::string(text);
    std::string unheld;
    std::optional<std::string> bytes = convert(text, &unheld);
    // The decomposed spelling is tried only when it differs from the text.
    if (!bytes) {
        const std::string spelt = decomposed(text);
        if (spelt != text) bytes = convert(spelt, nullptr);
    }
    // What is written must read back as the text: an escaped byte that is a
    // character of the code page, or two bytes that join into one, would not.
    if (bytes && decode(*bytes) == text) return bytes;
    if (missing) {
        *missing = unheld.empty() ? std::string(text) : unheld;
        // The bytes converted but did not read back. Each non-ASCII character is encoded alone,
        // and the first that fails is named. The inner call passes no `missing`, so it never comes
        // back here.
        if (bytes) {
            const auto* s = reinterpret_cast<const uint8_t*>(text.data());
            const int32_t length = int32_t(text.size());
            for (int32_t i = 0; i < length;) {
                const int32_t begin = i;
                UChar32 c = 0;
                U8_NEXT(s, i, length, c);
                const std::string one(text.substr(std::size_t(begin), std::size_t(i - begin)));
                // An ill-formed sequence gives a negative `c`, which is below 0x80 and so is
                // skipped.
                const std::optional<std::string> alone = c < 0x80 ? std::nullopt : encode(one);
                if (c >= 0x80 && !alone) {
                    *missing = one;
                    break;
                }
            }
        }
    }
    return std::nullopt;
}

std::size_t TextCodec::charLength(std::string_view bytes, std::size_t pos) const {
    if (pos >= bytes.size()) return 0;
    // Only multi-byte codecs have a stepper, so other codecs and ASCII bytes step one byte at a
    // time.
    if (!m_stepper || static_cast<unsigned char>(bytes[pos]) < 0x80) return 1;
    std::lock_guard lock(m_mutex);
    ucnv_resetToUnicode(m_stepper);
    const char* source = bytes.data() + pos;
    UErrorCode error = U_ZERO_ERROR;
    // Reads one character from `pos`; the bytes consumed are its length. A read that consumes
    // nothing still returns 1, so a parser always moves forward.
    ucnv_getNextUChar(m_stepper, &source, bytes.data() + bytes.size(), &error);
    const std::size_t length = std::size_t(source - (bytes.data() + pos));
    return length == 0 ? 1 : length;
}

int codePageArgument(std::string_view text) {
    // At most six digits, so stoi cannot overflow, and signs, blanks and hex forms are refused. A
    // page counts only if forCodePage builds it: "1252" gives 1252, while "437" and "+1252" give
    // 0.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    const int page = std::stoi(std::string(text));
    return TextCodec::forCodePage(page) ? page : 0;
}

std::string codePageArgumentValues() {
    std::string values;
    for (int page : TextCodec::supportedCodePages()) {
        // UTF-8 is left out of the list and named last.
        if (page != kUtf8CodePage) values += std::to_string(page) + " ";
    }
    return values + "or " + std::to_string(kUtf8CodePage) + " for UTF-8";
}

std::string codePageArgumentProblem(std::string_view text) {
    return "--codepage takes the number of a Windows code page, one of " + codePageArgumentValues() + "; not '" +
           std::string(text) + "'";
}

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string* problem) {
    const auto fail = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    // An odd byte count cannot form whole units.
    if (bytes.size() % 2 != 0) return fail("it is marked as UTF-16 but holds an odd number of bytes");
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]), second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // Bytes pair into units in the given order: bytes 41 00 read as little-endian give U+0041.
        units[i] = char16_t(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    // Each surrogate must be a lead followed at once by a trail. Any other surrogate fails with
    // its byte offset, so a lone trail as the third unit reports byte 4.
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (U16_IS_LEAD(units[i]) && i + 1 < units.size() && U16_IS_TRAIL(units[i + 1])) {
            ++i;
        } else if (U16_IS_SURROGATE(units[i])) {
            return fail("it is marked as UTF-16 but holds half a character (an unpaired surrogate) at byte " +
                        std::to_string(2 * i));
        }
    }
    // The check above leaves well-formed units, so this conversion puts in no U+FFFD.
    return utf8Of(units);
}

std::string utf8ToUtf16(std::string_view text, bool bigEndian) {
    // Invalid UTF-8 has already become U+FFFD in unitsOf. Each unit then splits into two bytes in
    // the requested order.
    const std::u16string units = unitsOf(text);
    std::string bytes(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char high = char(units[i] >> 8), low = char(units[i] & 0xFF);
        bytes[2 * i] = bigEndian ? high : low;
        bytes[2 * i + 1] = bigEndian ? low : high;
    }
    return bytes;
}

bool isAscii(std::string_view bytes) {
    // Thirty-two bytes, then eight at a time: a whole settings file is checked
    // at every read of it.
    std::size_t i = 0;
    // A non-ASCII byte has its top bit set, so OR-ing the words and masking each byte's top bit
    // finds one anywhere in the block. memcpy avoids unaligned reads. For 45 bytes, this runs one
    // 32-byte block, then one 8-byte word, then 5 single bytes.
    for (; i + 32 <= bytes.size(); i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, bytes.data() + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) return false;
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    }
    return true;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = int32_t(bytes.size());
    int32_t i = 0;
    while (i < length) {
        // ASCII bytes are stepped over without decoding.
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        // U8_NEXT gives a negative code point for an ill-formed or truncated sequence. A leading
        // byte-order mark is well-formed and passes like any other character.
        if (c < 0) return false;
    }
    return true;
}

}  // namespace quorlane
