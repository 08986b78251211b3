#include "ini_document.h"

namespace quorlane {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBreak(char c) { return c == '\r' || c == '\n'; }

constexpr std::string_view kBom = "\xEF\xBB\xBF";

#ifdef _WIN32
constexpr std::string_view kNewFileBreak = "\r\n";
#else
constexpr std::string_view kNewFileBreak = "\n";
#endif

std::size_t skipBlanks(std::string_view text, std::size_t from, std::size_t to) {
    while (from < to && isBlank(text[from])) ++from;
    return from;
}

std::size_t trimBlanksBack(std::string_view text, std::size_t from, std::size_t to) {
    while (to > from && isBlank(text[to - 1])) --to;
    return to;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// A value that would lose blanks or quotes when read back is wrapped in one
// pair of double quotes, which the reader removes again.
std::string encodeValue(std::string_view value) {
    const bool edgeBlank = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted = value.size() >= 2 && isQuote(value.front()) && value.front() == value.back();
    if (edgeBlank || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

}  // namespace

IniDocument::IniDocument() : m_codec(TextCodec::utf8()) {}

IniDocument::IniDocument(std::string bytes) : IniDocument(std::move(bytes), TextCodec::utf8()) {}

IniDocument::IniDocument(std::string bytes, std::shared_ptr<const TextCodec> codec)
    : m_bytes(std::move(bytes)), m_codec(std::move(codec)) {
    parse();
}

std::size_t IniDocument::sectionClose(std::string_view text, std::size_t open, std::size_t end) const {
    if (!m_codec->multiByte()) {
        const std::size_t close = text.find(']', open);
        return close < end ? close : std::string_view::npos;
    }
    for (std::size_t i = open + 1; i < end; i += m_codec->charLength(text.substr(0, end), i)) {
        if (text[i] == ']') return i;
    }
    return std::string_view::npos;
}

std::string IniDocument::nameText(std::string_view bytes) const { return m_codec->decode(bytes); }

void IniDocument::parse() {
    const std::string_view text = m_bytes;
    Section* current = nullptr;  // null before the first section and in a repeated one
    std::size_t begin = text.starts_with(kBom) ? kBom.size() : 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && !isBreak(text[end])) ++end;
        std::size_t next = end;
        if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
        if (m_eol.empty() && next > end) m_eol = text.substr(end, next - end);

        const std::size_t start = skipBlanks(text, begin, end);
        if (start < end) {
            if (text[start] == '[') {
                const std::size_t close = sectionClose(text, start, end);
                if (close < end) {
                    const std::size_t nameBegin = skipBlanks(text, start + 1, close);
                    const std::string name =
                        nameText(text.substr(nameBegin, trimBlanksBack(text, nameBegin, close) - nameBegin));
                    auto [it, added] = m_sections.try_emplace(name);
                    current = added ? &it->second : nullptr;
                }
            } else if (text[start] != ';' && current) {
                const std::size_t eq = text.find('=', start);
                if (eq < end) {
                    const std::string name = nameText(text.substr(start, trimBlanksBack(text, start, eq) - start));
                    std::size_t valueBegin = skipBlanks(text, eq + 1, end);
                    std::size_t valueEnd = trimBlanksBack(text, valueBegin, end);
                    const std::size_t rewriteBegin = valueBegin;
                    if (valueEnd - valueBegin >= 2 && isQuote(text[valueBegin]) && text[valueBegin] == text[valueEnd - 1]) {
                        ++valueBegin;
                        --valueEnd;
                    }
                    if (!name.empty()) current->keys.try_emplace(name, Key{valueBegin, valueEnd - valueBegin, rewriteBegin, end});
                }
            }
            if (current) {
                current->insertAt = next;
                current->insertNeedsBreak = next == end;
            }
        }
        begin = next;
    }
}

std::string_view IniDocument::lineBreak() const { return m_eol.empty() ? kNewFileBreak : std::string_view(m_eol); }

std::optional<std::string_view> IniDocument::find(std::string_view section, std::string_view key) const {
    const auto s = m_sections.find(section);
    if (s == m_sections.end()) return std::nullopt;
    const auto k = s->second.keys.find(key);
    if (k == s->second.keys.end()) return std::nullopt;
    return std::string_view(m_bytes).substr(k->second.valueBegin, k->second.valueSize);
}

std::optional<std::string> IniDocument::withValue(std::string_view section, std::string_view key,
                                                  std::string_view value, std::string* missing) const {
    const std::optional<std::string> sectionBytes = m_codec->encode(section, missing);
    const std::optional<std::string> keyBytes = sectionBytes ? m_codec->encode(key, missing) : std::nullopt;
    const std::optional<std::string> valueBytes = keyBytes ? m_codec->encode(value, missing) : std::nullopt;
    if (!valueBytes) return std::nullopt;
    const std::string encoded = encodeValue(*valueBytes);
    const std::string_view eol = lineBreak();
    std::string out = m_bytes;

    const auto s = m_sections.find(section);
    if (s != m_sections.end()) {
        const auto k = s->second.keys.find(key);
        if (k != s->second.keys.end()) {
            // Keep the key's own spelling, the "=" and its spacing; replace the value.
            out.replace(k->second.rewriteBegin, k->second.lineEnd - k->second.rewriteBegin, encoded);
            return out;
        }
        std::string line = *keyBytes + "=" + encoded;
        if (s->second.insertNeedsBreak) {
            line = std::string(eol) + line;
        } else {
            // A lone CR just before an LF would merge with it into one break and swallow a blank line.
            const bool mergesWithNext = eol == "\r" && s->second.insertAt < out.size() && out[s->second.insertAt] == '\n';
            line += mergesWithNext ? std::string_view("\r\n") : eol;
        }
        out.insert(s->second.insertAt, line);
        return out;
    }

    const std::size_t contentBegin = std::string_view(out).starts_with(kBom) ? kBom.size() : 0;
    if (out.size() > contentBegin) {
        if (!isBreak(out.back())) out += eol;
        // One blank line between the last section and the new one.
        std::size_t lastEnd = out.size() - 1;
        if (lastEnd > contentBegin && out[lastEnd] == '\n' && out[lastEnd - 1] == '\r') --lastEnd;
        std::size_t lastBegin = lastEnd;
        while (lastBegin > contentBegin && !isBreak(out[lastBegin - 1])) --lastBegin;
        if (skipBlanks(out, lastBegin, lastEnd) != lastEnd) out += eol;
    }
    out += "[" + *sectionBytes + "]" + std::string(eol);
    out += *keyBytes + "=" + encoded + std::string(eol);
    return out;
}

}  // namespace quorlane
