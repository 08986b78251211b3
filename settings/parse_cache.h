#pragma once
// What Profile keeps between reads of the settings file: the last parse, keyed
// on the stamp of the bytes it was parsed from. An unchanged file then costs
// one look at its stamp; a file touched or rewritten with the same bytes costs
// a read but no parse.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "encoding_decision.h"
#include "file_snapshot.h"
#include "ini_document.h"

namespace quorlane {

// One state of the file as read.
struct ParsedFile {
    FileStamp stamp;
    int error = 0;       // why the file could not be read (0: read, or missing)
    std::string reason;  // the same as text: "Permission denied", "it is a folder, not a settings file"
    bool racy = false;   // the stamp alone cannot vouch for the bytes yet
    IniDocument document;
    FileEncoding encoding;
    std::string utf16Bytes;  // the file's bytes when it is UTF-16 (the document holds its text as UTF-8)

    bool readable() const { return error == 0; }
    // The bytes on disk this state was read from.
    const std::string& fileBytes() const { return encoding.utf16() ? utf16Bytes : document.bytes(); }
};

class ParseCache {
public:
    using Entry = ParsedFile;

    // The file at `path` as it is now: read and parsed again only when its
    // stamp changed or could not vouch for the bytes, and the bytes differ.
    // A file read before keeps the code page it was read in (see decideEncoding).
    // Only a regular file (or a link to one) is read.
    const Entry& reread(const std::filesystem::path& path, int namedCodePage);
    // What the last reread found; null before the first and after forget().
    const Entry* last() const { return m_entry.get(); }

    // Keeps `written`, which this program just wrote to `path`, as read with
    // `encoding`. Marked racy, the next reread still looks at the bytes on
    // disk, but needs no parse when they are these.
    void keepWritten(const std::filesystem::path& path, DecidedFile written, FileEncoding encoding);
    // Drops the parse and the encoding decided: the next reread parses the
    // file afresh.
    void forget() { m_entry.reset(); }

    // How often a reread found the file changed by someone else.
    std::uint64_t outsideChanges() const { return m_outsideChanges; }

private:
    std::unique_ptr<Entry> parse(std::string bytes, int namedCodePage) const;

    std::unique_ptr<Entry> m_entry;
    std::uint64_t m_outsideChanges = 0;
};

}  // namespace quorlane
