#pragma once
// Settings file access with the classic Windows private-profile behaviour:
// case-insensitive section and key names, every other line left byte for byte
// as it was, atomic writes, and a parse cache keyed on the file's identity.
//
// Text crosses this class as UTF-8; the file itself is UTF-8, UTF-16 or in a
// Windows code page (see TextCodec), and only this class converts. Changes are
// made under a lock beside the file, so several programs writing at once never
// lose each other's keys.
//
// A Change (a command that reads, decides and writes) collects its writes in
// memory and commits them once, when the outermost Change commits or ends:
// one atomic rewrite, so either all of a command's keys reach the disk or none
// does. Reads inside it see its own writes. A single write outside a Change
// is a change of its own.
//
// Profile puts together parts with one job each: FileSnapshot reads the file
// with its stamp, decideEncoding() says what its bytes are read as, ParseCache
// keeps the parse between reads, refusal() turns away text that would break
// the file, FileLock is the lock beside it and writeFileAtomically() replaces
// it.
//
// Rereading: a read takes the file from the parse cache; to "reread" is to
// look at the file again (its stamp, then its bytes when the stamp changed).
// Reads reread
//  - every time, outside a View (the default; see setRereadEveryRead());
//  - once at the start of a View or a Change, whose later reads keep that state;
//  - after reread(), when every read does not;
// and every change rereads under the lock, whatever the rest says.
//
// The settings path names a regular file (or nothing yet); links are followed,
// also to a file not made yet. A folder, device, FIFO or socket is refused
// before anything is opened.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "file_encoding.h"

namespace quorlane {

struct DecidedFile;
struct ParsedFile;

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

    // Sets one key, creating file, section or key as needed: inside a Change,
    // in memory until it commits; outside one, at once, under the lock and
    // after rereading the file. A section or key name, or a value, holding a
    // line break (or a section name holding "]") is refused: it would break
    // the file. So is text the file's code page cannot hold. A refused write
    // inside a Change fails the whole Change: nothing of it is written.
    [[nodiscard]] WriteResult WriteProfileString(std::string_view section, std::string_view key, std::string_view value);
    [[nodiscard]] WriteResult WriteProfileInt(std::string_view section, std::string_view key, int value);

    // Whether the file exists right now.
    bool exists() const;
    // Why the file cannot be read ("" when it can, or is missing).
    std::string readError() const;
    // A code page named for the run or in the file that could not be used,
    // as "path: what and why" ("" when none).
    std::string encodingProblem() const;

    // --- Encoding
    // Reads a file that is not UTF-8 (or holds only ASCII) in this code page,
    // whatever the file names or holds; 0 lets the file decide.
    void setCodePage(int codePage);
    int namedCodePage() const { return m_namedCodePage; }
    FileEncoding encoding() const;
    // Why `text` cannot be written into this file (its code page has no place
    // for one of its characters), or nothing when it can.
    std::optional<std::string> cannotHold(std::string_view text) const;

    // --- Rereading
    enum class Reread {
        IfChanged,  // the parse, and the encoding it was read in, are kept while the file is unchanged
        Afresh,     // the file is parsed afresh, its encoding decided again (not kept from before)
    };
    // The next read rereads the file. IfChanged is ignored inside a View,
    // whose reads keep one state; Afresh is not (inside a Change it waits
    // for the Change to end).
    void reread(Reread what = Reread::IfChanged);
    // Whether every read outside a View rereads the file (the default). Off,
    // reads reread only after reread(), e.g. once per event-loop turn.
    void setRereadEveryRead(bool every) { m_rereadEveryRead = every; }
    bool rereadsEveryRead() const { return m_rereadEveryRead; }
    // How often a reread found the file changed by someone else.
    std::uint64_t outsideChanges() const;

    // One state of the file for a command that reads: the first read in it
    // rereads the file, later reads see what that found. Views nest.
    class View {
    public:
        explicit View(const Profile& profile);
        ~View();
        View(const View&) = delete;
        View& operator=(const View&) = delete;

    private:
        const Profile& m_profile;
    };

    // A whole change (a command that reads, decides and writes): holds the
    // lock beside the file, so no other program writes meanwhile, reads one
    // state of the file taken after the lock, as a View does, and keeps its
    // writes in memory. Changes nest. Waiting for the lock is bounded;
    // result() then says why it failed.
    class Change {
    public:
        explicit Change(Profile& profile);
        // Commits what commit() was not asked to; a failure then goes to
        // standard error, so call commit() to hear of it.
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        const WriteResult& result() const { return m_result; }
        explicit operator bool() const { return m_result.ok(); }

        // The outermost Change writes every key set so far in one rewrite of
        // the file, or none of them; the file is as it was when that fails.
        // An inner one writes nothing: it says whether the change has failed
        // so far. A failed change stays failed, and writes nothing more.
        [[nodiscard]] WriteResult commit();
        // Whether a write or a commit of this change failed (the failure was
        // returned by that write or commit).
        bool failed() const;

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
    // The state reads use: reread first when one is due.
    const ParsedFile& state() const;
    const ParsedFile& rereadNow() const;
    // A value the change under way has set, or null.
    const std::string* pending(std::string_view section, std::string_view key) const;
    WriteResult beginChange();
    void endChange();
    WriteResult write(std::string_view section, std::string_view key, std::string_view value);
    // Keeps one key of the change under way in memory.
    WriteResult stage(std::string_view section, std::string_view key, std::string_view value);
    // The one place a change's new content goes to the file.
    WriteResult commit();
    // The change's edits applied to `file`, with [File] CodePage set where
    // the file would otherwise be read in another code page next time.
    WriteResult newContent(const ParsedFile& file, DecidedFile& written);
    WriteResult fail(WriteResult result);
    WriteResult withHint(WriteResult result) const;

    std::filesystem::path m_path;
    FileWriter m_writer;
    int m_namedCodePage = 0;
    bool m_rereadEveryRead = true;
    std::chrono::milliseconds m_lockWait{5000};
    std::function<WriteResult()> m_beforeChange;
    std::string m_failureHint;
    mutable bool m_rereadDue = true;
    mutable int m_viewDepth = 0;  // Views and Changes under way
    int m_changeDepth = 0;
    bool m_forgetAfterChange = false;  // reread(Afresh) came during a change
    // What the file was read as when the change under way made its writes,
    // and its failure (which ends it: nothing more is written).
    FileEncoding m_editsEncoding;
    WriteResult m_changeFailure;
    // The parse kept between reads, the lock beside the file and the
    // change's own writes: parts no user of this class needs to see.
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Runs `writes` (a callable that writes to `profile` and returns a
// WriteResult) as one Change and commits it: all its writes in one rewrite.
// A failure of the lock or of `writes` is returned as it is (a failed write
// fails the whole change, so none of its writes is kept).
template <class Writes>
WriteResult inOneChange(Profile& profile, Writes&& writes) {
    Profile::Change change(profile);
    if (!change) return change.result();
    if (WriteResult written = std::forward<Writes>(writes)(); !written) return written;
    return change.commit();
}

}  // namespace quorlane
