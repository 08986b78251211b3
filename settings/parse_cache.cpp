/*
 * Holds one ParsedFile for the settings file and replaces it only when the stamp or the bytes
 * require it. reread() looks at the stamp first, and a matching stamp that is not racy returns the
 * cached entry. Otherwise it builds a new entry for a missing, unstattable, non-regular or
 * readable file, keeping the old parse when the bytes read are the same. keepWritten() installs
 * what this program wrote, marked racy.
 */
#include "parse_cache.h"

#include <cerrno>
#include <cstring>

namespace quorlane {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<ParseCache::Entry> failed(int error, std::string reason) {
    auto entry = std::make_unique<ParseCache::Entry>();
    entry->error = error;
    // With no reason given, the system's message for the error code is used.
    entry->reason = reason.empty() ? std::strerror(error) : std::move(reason);
    return entry;
}

}  // namespace

std::unique_ptr<ParseCache::Entry> ParseCache::parse(std::string bytes, int namedCodePage) const {
    // Only a readable entry of an existing file passes its encoding on. Otherwise decideEncoding
    // decides with no earlier choice.
    const FileEncoding* previous = m_entry && m_entry->readable() && m_entry->stamp.exists ? &m_entry->encoding : nullptr;
    DecidedFile decided = decideEncoding(std::move(bytes), namedCodePage, previous);
    if (!decided.error.empty()) return failed(EILSEQ, "it cannot be read as text: " + decided.error);
    auto entry = std::make_unique<Entry>();
    entry->document = std::move(decided.document);
    entry->encoding = std::move(decided.encoding);
    entry->utf16Bytes = std::move(decided.utf16Bytes);
    return entry;
}

const ParseCache::Entry& ParseCache::reread(const fs::path& path, int namedCodePage) {
    FileStamp stamp;
    const int statError = stampOf(path, stamp);
    const bool sameStamp = m_entry && m_entry->readable() && m_entry->stamp == stamp;
    if (sameStamp && !m_entry->racy) return *m_entry;

    std::unique_ptr<Entry> entry;
    if (statError == ENOENT) {
        entry = std::make_unique<Entry>();
        entry->stamp = stamp;
    } else if (statError != 0) {
        entry = failed(statError, {});
    } else if (const std::string problem = notAFileProblem(stamp.type); !problem.empty()) {
        // Never opened: a FIFO would block the read, a device give endless bytes.
        entry = failed(EINVAL, problem);
        entry->stamp = stamp;
    } else {
        FileSnapshot snapshot = FileSnapshot::take(path, stamp);
        if (snapshot.error != 0) {
            entry = failed(snapshot.error, snapshot.problem);
        } else if (m_entry && m_entry->readable() && m_entry->stamp.exists && snapshot.bytes == m_entry->fileBytes()) {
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
    // A first reread has nothing to compare with and is never counted, and a same-bytes reread has
    // already returned above.
    const bool changed = m_entry && (m_entry->error != entry->error || m_entry->stamp.exists != entry->stamp.exists ||
                                     m_entry->fileBytes() != entry->fileBytes());
    if (changed) ++m_outsideChanges;
    m_entry = std::move(entry);
    return *m_entry;
}

void ParseCache::keepWritten(const fs::path& path, DecidedFile written, FileEncoding encoding) {
    auto entry = std::make_unique<Entry>();
    entry->document = std::move(written.document);
    entry->encoding = std::move(encoding);
    entry->utf16Bytes = std::move(written.utf16Bytes);
    // If the stamp cannot be taken, the cache is emptied, so the next reread parses the file
    // afresh.
    if (stampOf(path, entry->stamp) == 0) {
        entry->racy = true;
        m_entry = std::move(entry);
    } else {
        m_entry.reset();
    }
}

}  // namespace quorlane
