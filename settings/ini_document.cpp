#include "ini_document.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorlane {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBreak(char c) { return c == '\r' || c == '\n'; }

constexpr std::string_view kBom = "\xEF\xBB\xBF";

constexpr std::string_view kNewFileBreak = "\n";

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

namespace {

// One line of the file: [begin, end) without its break; `next` starts the next line.
struct Line {
    std::size_t begin, end, next;
};

// The line break that starts at `at`: CR LF, or a lone CR or LF.
std::string_view lineBreakAt(std::string_view text, std::size_t at) {
    return text.substr(at, text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

Line lineAt(std::string_view text, std::size_t begin) {
    // The line ends at the first CR or LF; memchr finds them fast.
    const char* base = text.data();
    const void* lf = std::memchr(base + begin, '\n', text.size() - begin);
    std::size_t end = lf ? std::size_t(static_cast<const char*>(lf) - base) : text.size();
    if (const void* cr = std::memchr(base + begin, '\r', end - begin)) end = std::size_t(static_cast<const char*>(cr) - base);
    std::size_t next = end;
    if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    return {begin, end, next};
}

}  // namespace

// Only the section lines are read here, found by their "[" (memchr is fast);
// a section's keys are indexed the first time it is looked up, so a command
// that reads a hundred of a thousand cities does not index the other nine
// hundred.
void IniDocument::parse() {
    const std::string_view text = m_bytes;
    const std::size_t first = text.starts_with(kBom) ? kBom.size() : 0;
    if (const std::size_t brk = text.find_first_of("\r\n", first); brk != std::string_view::npos)
        m_eol = lineBreakAt(text, brk);
    Section* current = nullptr;  // null before the first section and in a repeated one
    // Room for about as many sections as a file of city records this size holds, so
    // the table is not grown (and its sections moved) again and again.
    m_sections.reserve(text.size() / 256);
    for (std::size_t open = text.find('[', first); open != std::string_view::npos; open = text.find('[', open + 1)) {
        // A section line: only blanks before the "[" on its line.
        std::size_t lineBegin = open;
        while (lineBegin > first && isBlank(text[lineBegin - 1])) --lineBegin;
        if (lineBegin > first && !isBreak(text[lineBegin - 1])) continue;
        const Line line = lineAt(text, lineBegin);
        const std::size_t close = sectionClose(text, open, line.end);
        if (close < line.end) {
            if (current) current->bodyEnd = line.begin;
            const std::size_t nameBegin = skipBlanks(text, open + 1, close);
            const std::string name = nameText(text.substr(nameBegin, trimBlanksBack(text, nameBegin, close) - nameBegin));
            auto [it, added] = m_sections.try_emplace(name);
            current = added ? &it->second : nullptr;
            if (current) {
                current->bodyBegin = line.next;
                current->insertAt = line.next;
                current->insertNeedsBreak = line.next == line.end;
            }
        }
        open = line.end;  // the rest of this line holds no section
        if (open >= text.size()) break;
    }
    if (current) current->bodyEnd = text.size();
}

void IniDocument::indexKeys(const Section& section) const {
    const std::string_view text = m_bytes;
    section.indexed = true;
    for (std::size_t begin = section.bodyBegin; begin < section.bodyEnd;) {
        const Line line = lineAt(text, begin);
        const std::size_t start = skipBlanks(text, line.begin, line.end);
        if (start < line.end) {
            if (text[start] != '[' && text[start] != ';') {
                const std::size_t eq = text.find('=', start);
                if (eq < line.end) {
                    const std::string name = nameText(text.substr(start, trimBlanksBack(text, start, eq) - start));
                    std::size_t valueBegin = skipBlanks(text, eq + 1, line.end);
                    std::size_t valueEnd = trimBlanksBack(text, valueBegin, line.end);
                    const std::size_t rewriteBegin = valueBegin;
                    if (valueEnd - valueBegin >= 2 && isQuote(text[valueBegin]) && text[valueBegin] == text[valueEnd - 1]) {
                        ++valueBegin;
                        --valueEnd;
                    }
                    if (!name.empty())
                        section.keys.try_emplace(name, Key{valueBegin, valueEnd - valueBegin, rewriteBegin, line.end});
                }
            }
            section.insertAt = line.next;
            section.insertNeedsBreak = line.next == line.end;
        }
        begin = line.next;
    }
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const {
    // Readers ask for one city's keys in a row (Attr, then its years): the
    // section asked for last, by the same spelling, needs no lookup.
    if (m_last.section && name == m_last.name) return m_last.section;
    const auto it = m_sections.find(name);
    if (it == m_sections.end()) return nullptr;
    if (!it->second.indexed) indexKeys(it->second);
    m_last.name.assign(name);
    m_last.section = &it->second;
    return m_last.section;
}

std::string_view IniDocument::lineBreak() const { return m_eol.empty() ? kNewFileBreak : std::string_view(m_eol); }

std::optional<std::string_view> IniDocument::find(std::string_view section, std::string_view key) const {
    // The profile functions take names without the blanks around them.
    const auto trim = [](std::string_view name) {
        while (!name.empty() && isBlank(name.front())) name.remove_prefix(1);
        while (!name.empty() && isBlank(name.back())) name.remove_suffix(1);
        return name;
    };
    section = trim(section);
    key = trim(key);
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    const auto k = s->keys.find(key);
    if (k == s->keys.end()) return std::nullopt;
    return std::string_view(m_bytes).substr(k->second.valueBegin, k->second.valueSize);
}

std::optional<std::string> IniDocument::withValue(std::string_view section, std::string_view key,
                                                  std::string_view value, std::string* missing) const {
    std::optional<std::string> sectionBytes = m_codec->encode(section, missing);
    std::optional<std::string> keyBytes = sectionBytes ? m_codec->encode(key, missing) : std::nullopt;
    std::optional<std::string> valueBytes = keyBytes ? m_codec->encode(value, missing) : std::nullopt;
    if (!valueBytes) return std::nullopt;
    IniEdits edit;
    edit.set(section, key, std::move(*sectionBytes), std::move(*keyBytes), std::move(*valueBytes));
    return withEdits(edit);
}

std::string IniDocument::withEdits(const IniEdits& edits) const {
    const std::string_view eol = lineBreak();
    // Replaced values and inserted lines of the sections the file has, by position.
    struct Splice {
        std::size_t begin, end;
        std::string text;
    };
    std::vector<Splice> splices;
    std::vector<const IniEdits::Section*> added;  // sections the file does not have yet
    for (const IniEdits::Section& edited : edits.sections()) {
        const Section* s = findSection(edited.name);
        if (!s) {
            added.push_back(&edited);
            continue;
        }
        std::string inserted;
        for (const IniEdits::Key& k : edited.keys) {
            const auto found = s->keys.find(k.name);
            if (found != s->keys.end()) {
                // Keep the key's own spelling, the "=" and its spacing; replace the value.
                splices.push_back({found->second.rewriteBegin, found->second.lineEnd, encodeValue(k.valueBytes)});
                continue;
            }
            const std::string line = k.nameBytes + "=" + encodeValue(k.valueBytes);
            if (s->insertNeedsBreak) {
                inserted += std::string(eol) + line;
            } else {
                // A lone CR just before an LF would merge with it into one break and swallow a blank line.
                const bool mergesWithNext = eol == "\r" && s->insertAt < m_bytes.size() && m_bytes[s->insertAt] == '\n';
                inserted += line;
                inserted += mergesWithNext ? std::string_view("\r\n") : eol;
            }
        }
        // After the section's replaced values, which all lie before it.
        if (!inserted.empty()) splices.push_back({s->insertAt, s->insertAt, std::move(inserted)});
    }
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin < b.begin; });

    std::string out;
    std::size_t grow = 0;
    for (const Splice& splice : splices) grow += splice.text.size();
    for (const IniEdits::Section* section : added) {
        grow += section->nameBytes.size() + 8;
        for (const IniEdits::Key& k : section->keys) grow += k.nameBytes.size() + k.valueBytes.size() + 6;
    }
    out.reserve(m_bytes.size() + grow);
    std::size_t at = 0;
    for (const Splice& splice : splices) {
        out.append(m_bytes, at, splice.begin - at);
        out += splice.text;
        at = splice.end;
    }
    out.append(m_bytes, at, std::string::npos);

    const std::size_t contentBegin = std::string_view(out).starts_with(kBom) ? kBom.size() : 0;
    for (const IniEdits::Section* section : added) {
        if (out.size() > contentBegin) {
            if (!isBreak(out.back())) out += eol;
            // One blank line between the last section and the new one.
            std::size_t lastEnd = out.size() - 1;
            if (lastEnd > contentBegin && out[lastEnd] == '\n' && out[lastEnd - 1] == '\r') --lastEnd;
            std::size_t lastBegin = lastEnd;
            while (lastBegin > contentBegin && !isBreak(out[lastBegin - 1])) --lastBegin;
            if (skipBlanks(out, lastBegin, lastEnd) != lastEnd) out += eol;
        }
        out += "[" + section->nameBytes + "]";
        out += eol;
        for (const IniEdits::Key& k : section->keys) {
            out += k.nameBytes + "=" + encodeValue(k.valueBytes);
            out += eol;
        }
    }
    return out;
}

}  // namespace quorlane
