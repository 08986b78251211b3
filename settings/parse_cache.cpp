#include "parse_cache.h"

#include <cerrno>

namespace quorlane {

namespace fs = std::filesystem;

std::unique_ptr<ParseCache::Entry> ParseCache::parse(std::string bytes, int namedCodePage) const {
    DecidedFile decided = decideEncoding(std::move(bytes), namedCodePage, m_entry ? &m_entry->encoding : nullptr);
    auto entry = std::make_unique<Entry>();
    entry->document = std::move(decided.document);
    entry->encoding = decided.encoding;
    return entry;
}

const ParseCache::Entry& ParseCache::reread(const fs::path& path, int namedCodePage) {
    FileStamp stamp;
    const int statError = stampOf(path, stamp);
    const bool sameStamp = m_entry && m_entry->error == 0 && m_entry->stamp == stamp;
    if (sameStamp && !m_entry->racy) return *m_entry;

    std::unique_ptr<Entry> entry;
    if (statError == ENOENT) {
        entry = std::make_unique<Entry>();
        entry->stamp = stamp;
    } else if (statError != 0) {
        entry = std::make_unique<Entry>();
        entry->error = statError;
    } else {
        FileSnapshot snapshot = FileSnapshot::take(path, stamp);
        if (snapshot.error != 0) {
            entry = std::make_unique<Entry>();
            entry->error = snapshot.error;
        } else if (m_entry && m_entry->error == 0 && m_entry->stamp.exists &&
                   snapshot.bytes == m_entry->document.bytes()) {
            // Touched or confirmed, but the same bytes: keep the parse.
            m_entry->stamp = snapshot.stamp;
            m_entry->racy = snapshot.racy;
            return *m_entry;
        } else {
            entry = parse(std::move(snapshot.bytes), namedCodePage);
            entry->stamp = snapshot.stamp;
            entry->racy = snapshot.racy;
        }
    }
    const bool changed = m_entry && (m_entry->error != entry->error || m_entry->stamp.exists != entry->stamp.exists ||
                                     m_entry->document.bytes() != entry->document.bytes());
    if (changed) ++m_outsideChanges;
    m_entry = std::move(entry);
    return *m_entry;
}

void ParseCache::keepWritten(const fs::path& path, std::string bytes, int namedCodePage) {
    std::unique_ptr<Entry> written = parse(std::move(bytes), namedCodePage);
    if (stampOf(path, written->stamp) == 0) {
        written->racy = true;
        m_entry = std::move(written);
    } else {
        m_entry.reset();
    }
}

}  // namespace quorlane
