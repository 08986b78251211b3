#pragma once
// Settings file access with the classic Windows private-profile behaviour:
// case-insensitive section and key names, every other line left byte for byte
// as it was, atomic writes, and a parse cache keyed on the file's identity.
//
// Text crosses this class as UTF-8; the file itself is UTF-8 or in a Windows
// code page (see TextCodec), and only this class converts. Changes are made
// under a lock beside the file, so several programs writing at once never
// lose each other's keys.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorlane {

// Result of a settings write. Empty error means the write reached the disk.
struct WriteResult {
    std::string error;  // "path: reason", ready to show to the operator
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// Replaces the whole content of `path` atomically. The default writes a
// temporary file beside it, flushes it, renames it over the old one and syncs
// the folder, keeping the old file's owner, group and permissions. Tests
// install writers that fail (full disk, read-only folder).
using FileWriter = std::function<WriteResult(const std::filesystem::path& path, const std::string& bytes)>;
WriteResult writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);
// The file a path names, symbolic links followed (the path itself when it is none).
std::filesystem::path followLinks(const std::filesystem::path& path);

// What the file's text is read as, and why.
struct FileEncoding {
    enum class Source {
        Utf8,      // the file is valid UTF-8 (or new, or plain ASCII with no code page named)
        Named,     // named for this run (--codepage)
        Stored,    // named in the file ([File] CodePage)
        Detected,  // guessed from the file's bytes
    };
    int codePage = 65001;
    Source source = Source::Utf8;
    bool utf8Text = false;  // the file holds UTF-8 text beyond ASCII: no code page applies
    // "UTF-8", "Windows-932 (Japanese), named with --codepage", ...
    std::string describe() const;
};

inline constexpr std::string_view kFileSection = "File";
inline constexpr std::string_view kCodePageKey = "CodePage";

class Profile {
public:
    explicit Profile(std::filesystem::path file, FileWriter writer = writeFileAtomically);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // The key's value, or `def` when the file, the section or the key is missing.
    std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // The leading decimal number (optional sign) of the value; `def` when the
    // value is missing or empty; 0 when it has no leading digits. "0x10" reads 0.
    int GetProfileInt(std::string_view section, std::string_view key, int def) const;

    // Sets one key, creating file, section or key as needed, under the lock
    // and after checking the file for changes by others. A section or key
    // name, or a value, holding a line break (or a section name holding "]")
    // is refused: it would break the file. So is text the file's code page
    // cannot hold.
    [[nodiscard]] WriteResult WriteProfileString(std::string_view section, std::string_view key, std::string_view value);
    [[nodiscard]] WriteResult WriteProfileInt(std::string_view section, std::string_view key, int value);

    // Whether the file exists right now.
    bool exists() const;
    // Why the file cannot be read ("" when it can, or is missing).
    std::string readError() const;

    // --- Encoding
    // Reads a file that is not UTF-8 (or holds only ASCII) in this code page,
    // whatever the file names or holds; 0 lets the file decide.
    void setCodePage(int codePage);
    int namedCodePage() const { return m_namedCodePage; }
    FileEncoding encoding() const;
    // Forgets what was read, so the next read takes the file afresh (its code
    // page named or detected again, not kept from before).
    void readAgain();
    // Why `text` cannot be written into this file (its code page has no place
    // for one of its characters), or nothing when it can.
    std::optional<std::string> cannotHold(std::string_view text) const;

    // --- Freshness
    // EveryRead: every read checks whether the file changed (the default).
    // OnRefresh: reads check only after refresh(), e.g. once per event-loop turn.
    enum class Freshness { EveryRead, OnRefresh };
    void setFreshness(Freshness freshness) { m_freshness = freshness; }
    // The next read checks the file again (ignored inside a Scope).
    void refresh();
    // How often a read found the file changed by someone else.
    std::uint64_t outsideChanges() const { return m_outsideChanges; }

    // One consistent state of the file for a command: the first read checks
    // the file, later reads use what it found. Scopes nest.
    class Scope {
    public:
        explicit Scope(const Profile& profile);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const Profile& m_profile;
    };

    // A whole change (a command that reads, decides and writes): holds the
    // lock beside the file, so no other program writes meanwhile, and reads
    // one state of the file taken after the lock. Changes nest. Waiting for
    // the lock is bounded; result() then says why it failed.
    class Change {
    public:
        explicit Change(Profile& profile);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        const WriteResult& result() const { return m_result; }
        explicit operator bool() const { return m_result.ok(); }

    private:
        Profile& m_profile;
        WriteResult m_result;
    };

    // How long a change waits for another program's lock (default 5 s).
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }
    // Run before the lock is taken for a change, e.g. to make the folder the
    // file (and its lock) will live in; its failure is the change's.
    void setBeforeChange(std::function<WriteResult()> prepare) { m_beforeChange = std::move(prepare); }
    // Added, on a line of its own, to every failed write's message (how to use another file, say).
    void setFailureHint(std::string hint) { m_failureHint = std::move(hint); }
    // The lock file beside the settings file.
    std::filesystem::path lockPath() const;

private:
    struct Cache;
    struct Lock;
    const Cache& load(bool force = false) const;
    std::unique_ptr<Cache> parse(std::string bytes, const Cache* previous) const;
    WriteResult acquireLock();
    void releaseLock();
    WriteResult write(std::string_view section, std::string_view key, std::string_view value);
    WriteResult withHint(WriteResult result) const;

    std::filesystem::path m_path;
    FileWriter m_writer;
    int m_namedCodePage = 0;
    Freshness m_freshness = Freshness::EveryRead;
    std::chrono::milliseconds m_lockWait{5000};
    std::function<WriteResult()> m_beforeChange;
    std::string m_failureHint;
    mutable bool m_mustCheck = true;
    mutable int m_scopeDepth = 0;
    int m_lockDepth = 0;
    std::unique_ptr<Lock> m_lock;
    mutable std::uint64_t m_outsideChanges = 0;
    mutable std::unique_ptr<Cache> m_cache;
};

}  // namespace quorlane
