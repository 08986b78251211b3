#include "name_case.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quorlane {

namespace {

// Walks a UTF-8 name one folded character at a time. A byte that does not
// start a valid character stands for itself, so any bytes compare reliably.
class FoldedChars {
public:
    explicit FoldedChars(std::string_view text)
        : m_text(reinterpret_cast<const uint8_t*>(text.data())), m_size(int32_t(text.size())) {}

    bool next(UChar32& c) {
        if (m_pos >= m_size) return false;
        const uint8_t byte = m_text[m_pos];
        if (byte < 0x80) {
            ++m_pos;
            c = byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
            return true;
        }
        const int32_t start = m_pos;
        U8_NEXT(m_text, m_pos, m_size, c);
        c = c < 0 ? 0x110000 + m_text[start] : u_foldCase(c, U_FOLD_CASE_DEFAULT);
        return true;
    }

private:
    const uint8_t* m_text;
    int32_t m_size;
    int32_t m_pos = 0;
};

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    // Names are mostly ASCII: compare bytes until the first that is not.
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80) break;
        if (lowerAscii(char(ca)) != lowerAscii(char(cb))) return false;
    }
    if (i == a.size() || i == b.size()) return a.size() == b.size();
    FoldedChars x(a.substr(i)), y(b.substr(i));
    UChar32 cx = 0, cy = 0;
    for (;;) {
        const bool hasX = x.next(cx), hasY = y.next(cy);
        if (hasX != hasY) return false;
        if (!hasX) return true;
        if (cx != cy) return false;
    }
}

std::string foldName(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    FoldedChars chars(name);
    UChar32 c = 0;
    while (chars.next(c)) {
        if (c >= 0x110000) {
            folded += char(c - 0x110000);
            continue;
        }
        char buffer[4];
        int32_t length = 0;
        UBool failed = false;
        U8_APPEND(buffer, length, 4, c, failed);
        if (!failed) folded.append(buffer, std::size_t(length));
    }
    return folded;
}

std::size_t NoCaseHash::operator()(std::string_view text) const {
    std::size_t hash = 14695981039346656037ull;
    // ASCII bytes fold inline; the rest, from the first that is not, character by character.
    std::size_t i = 0;
    for (; i < text.size() && static_cast<unsigned char>(text[i]) < 0x80; ++i)
        hash = (hash ^ std::size_t(static_cast<unsigned char>(lowerAscii(text[i])))) * 1099511628211ull;
    FoldedChars chars(text.substr(i));
    UChar32 c = 0;
    while (chars.next(c)) hash = (hash ^ std::size_t(c)) * 1099511628211ull;
    return hash;
}

}  // namespace quorlane
