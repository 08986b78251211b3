#include "profile.h"

#include <cstdio>
#include <utility>

#include <unicode/utf8.h>

#include <algorithm>

#include "city_record.h"
#include "code_page_guess.h"
#include "device_settings.h"
#include "encoding_decision.h"
#include "file_lock.h"
#include "ini_edits.h"
#include "parse_cache.h"
#include "write_checks.h"

namespace quorlane {

namespace fs = std::filesystem;

struct Profile::Parts {
    explicit Parts(const fs::path& file) : lock(file) {}

    FileLock lock;
    ParseCache cache;
    // The change under way: its writes, and each key it sets with its bytes
    // when the change read the file (none: missing), so a key another program
    // changed meanwhile without the lock is not overwritten.
    IniEdits edits;
    struct Base {
        std::string section, key;
        std::optional<std::string> bytes;
    };
    std::vector<Base> editBases;
};

Profile::Profile(fs::path file, FileWriter writer)
    : m_path(std::move(file)), m_writer(std::move(writer)), m_parts(std::make_unique<Parts>(m_path)) {}

Profile::~Profile() = default;

std::uint64_t Profile::outsideChanges() const { return m_parts->cache.outsideChanges(); }

fs::path Profile::lockPath() const { return FileLock::besideFile(m_path); }

const ParseCache::Entry& Profile::state() const {
    const ParseCache::Entry* last = m_parts->cache.last();
    if (last && !m_rereadDue && (m_viewDepth > 0 || !m_rereadEveryRead)) return *last;
    return rereadNow();
}

const ParseCache::Entry& Profile::rereadNow() const {
    m_rereadDue = false;
    return m_parts->cache.reread(m_path, m_namedCodePage);
}

void Profile::reread(Reread what) {
    if (what == Reread::Afresh && m_changeDepth > 0) {
        m_forgetAfterChange = true;  // the change's writes build on the state it read
    } else if (what == Reread::Afresh) {
        m_parts->cache.forget();
        m_rereadDue = true;
    } else if (m_viewDepth == 0) {
        m_rereadDue = true;
    }
}

Profile::View::View(const Profile& profile) : m_profile(profile) {
    if (m_profile.m_viewDepth++ == 0) m_profile.m_rereadDue = true;
}

Profile::View::~View() { --m_profile.m_viewDepth; }

bool Profile::exists() const {
    FileStamp stamp;
    return stampOf(m_path, stamp) == 0;
}

std::string Profile::readError() const {
    const ParseCache::Entry& file = state();
    return file.readable() ? std::string() : m_path.string() + ": " + file.reason;
}

namespace {

constexpr std::string_view kNameTheCodePage =
    "Name the code page with the window's Encoding... button, or with --codepage N (a change made so keeps it in "
    "the file as [File] CodePage).";

// The character of `text` that the file's candidate code pages do not all
// write alike (or that one of them lacks), or nothing when they do. A word
// the file already holds (a name written back, say) keeps its bytes, which
// read as they did whatever the code page: only new words count.
std::optional<std::string> unsettled(const FileEncoding& encoding, const TextCodec& codec, std::string_view fileBytes,
                                     std::string_view text) {
    if (encoding.sure() || isAscii(text)) return std::nullopt;
    const auto writesAlike = [&](std::string_view part) {
        const std::optional<std::string> ours = codec.encode(part);
        for (int page : encoding.candidates) {
            const auto other = TextCodec::forCodePage(page);
            const std::optional<std::string> theirs = other ? other->encode(part) : std::nullopt;
            if (!ours || !theirs || *theirs != *ours) return false;
        }
        return true;
    };
    for (const std::u32string& word : letterWords(text)) {
        if (std::all_of(word.begin(), word.end(), [](char32_t c) { return c < 0x80; })) continue;
        std::string utf8;
        for (char32_t c : word) {
            char buffer[4];
            int32_t length = 0;
            U8_APPEND_UNSAFE(buffer, length, UChar32(c));
            utf8.append(buffer, std::size_t(length));
        }
        const std::optional<std::string> bytes = codec.encode(utf8);
        if (bytes && fileBytes.find(*bytes) != std::string_view::npos) continue;
        if (writesAlike(utf8)) continue;
        // The first character that is not written alike.
        for (char32_t c : word) {
            char buffer[4];
            int32_t length = 0;
            U8_APPEND_UNSAFE(buffer, length, UChar32(c));
            const std::string one(buffer, std::size_t(length));
            if (c >= 0x80 && !writesAlike(one)) return one;
        }
        return utf8;
    }
    return std::nullopt;
}

std::string unsettledWhy(const FileEncoding& encoding, const std::string& character) {
    bool held = false;
    for (int page : encoding.candidates) {
        const auto codec = TextCodec::forCodePage(page);
        held = held || (codec && codec->encode(character));
    }
    return std::string(encoding.textSure() ? "its code page is not certain: its names read the same in "
                                           : "its code page is not certain: its names fit ") +
           encoding.likely() +
           (held ? ", which do not all store \"" + character + "\" the same way"
                 : ", none of which has the character \"" + character + "\"") +
           ". " + std::string(kNameTheCodePage);
}

}  // namespace

std::string Profile::encodingProblem() const {
    const ParseCache::Entry& file = state();
    std::string problems = file.encoding.problem;
    if (!file.encoding.textSure()) {
        if (!problems.empty()) problems += "\n";
        problems += file.encoding.doubt() + ". " + std::string(kNameTheCodePage);
    }
    return problems.empty() ? std::string() : m_path.string() + ": " + problems;
}

void Profile::setCodePage(int codePage) {
    m_namedCodePage = codePage;
    m_parts->cache.forget();  // read again in the code page now named
}

FileEncoding Profile::encoding() const { return state().encoding; }

std::optional<std::string> Profile::cannotHold(std::string_view text) const {
    const ParseCache::Entry& file = state();
    if (const std::optional<std::string> character =
            unsettled(file.encoding, file.document.codec(), file.document.bytes(), text))
        return "The settings file " + m_path.string() + " cannot take \"" + std::string(text) + "\": " +
               unsettledWhy(file.encoding, *character);
    std::string missing;
    if (file.document.codec().encode(text, &missing)) return std::nullopt;
    return "The settings file " + m_path.string() + " is in " + file.document.codec().name() +
           ", which has no character \"" + missing + "\", so it cannot be stored there.";
}

const std::string* Profile::pending(std::string_view section, std::string_view key) const {
    return m_changeDepth > 0 && !m_parts->edits.empty() ? m_parts->edits.find(section, key) : nullptr;
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key, std::string_view def) const {
    const ParseCache::Entry& file = state();
    if (const std::string* value = pending(section, key)) return file.document.codec().decode(*value);
    const std::optional<std::string_view> value = file.document.find(section, key);
    if (!value) return std::string(def);
    return file.document.codec().decode(*value);
}

int Profile::GetProfileInt(std::string_view section, std::string_view key, int def) const {
    const ParseCache::Entry& file = state();
    const std::string* set = pending(section, key);
    const std::optional<std::string_view> value = set ? std::optional<std::string_view>(*set) : file.document.find(section, key);
    if (!value || value->empty()) return def;
    return leadingNumber(*value);
}

WriteResult Profile::WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    return withHint(write(section, key, value));
}

WriteResult Profile::WriteProfileInt(std::string_view section, std::string_view key, int value) {
    return WriteProfileString(section, key, std::to_string(value));
}

WriteResult Profile::withHint(WriteResult result) const {
    const std::string tail = "\n" + m_failureHint;
    if (!result.ok() && !m_failureHint.empty() && !std::string_view(result.error).ends_with(tail)) result.error += tail;
    return result;
}

WriteResult Profile::fail(WriteResult result) {
    if (m_changeDepth > 0 && m_changeFailure.ok()) m_changeFailure = result;
    m_parts->edits.clear();
    return result;
}

WriteResult Profile::write(std::string_view section, std::string_view key, std::string_view value) {
    if (m_changeDepth == 0) {
        if (std::optional<std::string> problem = refusal(section, key, value))
            return {m_path.string() + ": " + *problem};
        // A lone write is a change of its own.
        return inOneChange(*this, [&] { return stage(section, key, value); });
    }
    if (!m_changeFailure.ok()) return m_changeFailure;
    if (std::optional<std::string> problem = refusal(section, key, value))
        return fail({m_path.string() + ": " + *problem});
    return stage(section, key, value);
}

WriteResult Profile::stage(std::string_view section, std::string_view key, std::string_view value) {
    const ParseCache::Entry& file = state();
    // Never replace a file we could not read: its content would be lost.
    if (!file.readable()) return fail({m_path.string() + ": " + file.reason});
    const TextCodec& codec = file.document.codec();
    // Never a name written in a code page only guessed.
    for (std::string_view text : {section, key, value}) {
        if (const std::optional<std::string> character = unsettled(file.encoding, codec, file.document.bytes(), text))
            return fail({m_path.string() + ": " + unsettledWhy(file.encoding, *character)});
    }
    std::string missing;
    std::optional<std::string> sectionBytes = codec.encode(section, &missing);
    std::optional<std::string> keyBytes = sectionBytes ? codec.encode(key, &missing) : std::nullopt;
    std::optional<std::string> valueBytes = keyBytes ? codec.encode(value, &missing) : std::nullopt;
    if (!valueBytes)
        return fail({m_path.string() + ": the file is in " + codec.name() + ", which has no character \"" + missing + "\""});
    if (m_parts->edits.empty()) {
        m_editsEncoding = file.encoding;
        m_parts->editBases.clear();
    }
    if (!m_parts->edits.find(section, key)) {
        const std::optional<std::string_view> before = file.document.find(section, key);
        m_parts->editBases.push_back({std::string(section), std::string(key),
                               before ? std::optional<std::string>(*before) : std::nullopt});
    }
    m_parts->edits.set(section, key, std::move(*sectionBytes), std::move(*keyBytes), std::move(*valueBytes));
    return {};
}

namespace {

bool allAscii(const IniEdits& edits) {
    for (const IniEdits::Section& section : edits.sections()) {
        if (!isAscii(section.nameBytes)) return false;
        for (const IniEdits::Key& k : section.keys)
            if (!isAscii(k.nameBytes) || !isAscii(k.valueBytes)) return false;
    }
    return true;
}

}  // namespace

WriteResult Profile::newContent(const ParseCache::Entry& file, DecidedFile& written) {
    const FileEncoding& ours = m_editsEncoding;
    // What a program that names no code page reads the new bytes as.
    const auto decide = [&](std::string text) { return decideEncoding(fileBytesOf(std::move(text), ours), 0, nullptr); };
    written = decide(file.document.withEdits(m_parts->edits));
    // A write never changes how the next program reads the file: its text
    // must read back as written, in the code page this change read it in.
    const bool setsCodePage = m_parts->edits.find(key::kCodePage.section, key::kCodePage.name) != nullptr;
    if (written.error.empty() && setsCodePage) return {};
    const FileEncoding& next = written.encoding;
    // A sure code page stays sure; a guess may stay a guess, but is never stored as if it were sure.
    if (written.error.empty() && next.codePage == ours.codePage && (next.sure() || !ours.sure())) return {};
    if (written.error.empty() && !ours.sure()) {
        // Another guess that reads the file alike will do.
        if (written.document.codec().decode(written.document.bytes()) ==
            TextCodec::forCodePage(ours.codePage)->decode(written.document.bytes()))
            return {};
        return {m_path.string() + ": after this change the file would be read as " + next.describe() +
                ", with other names, so nothing was written. " + std::string(kNameTheCodePage)};
    }
    if (written.error.empty() && allAscii(m_parts->edits)) {
        const FileEncoding before = decideEncoding(file.fileBytes(), 0, nullptr).encoding;
        if (next.codePage == before.codePage && next.candidates == before.candidates)
            return {};  // read as before, by anyone: the bytes written are the same in every code page
    }
    // Name the code page in the file, so the next program reads it as this one did.
    const std::string page = std::to_string(ours.codePage);
    m_parts->edits.set(key::kCodePage.section, key::kCodePage.name, std::string(key::kCodePage.section),
                std::string(key::kCodePage.name), page);
    written = decide(file.document.withEdits(m_parts->edits));
    if (written.error.empty() && written.encoding.codePage == ours.codePage) return {};
    return {m_path.string() + ": after this change the file would no longer be read as " +
            TextCodec::describe(ours.codePage) + ", so nothing was written"};
}

WriteResult Profile::commit() {
    if (m_parts->edits.empty()) return {};
    // The lock is held, but a program that does not take it may have written meanwhile.
    const ParseCache::Entry& file = rereadNow();
    if (!file.readable()) return fail({m_path.string() + ": " + file.reason});
    if (file.encoding.codePage != m_editsEncoding.codePage)
        return fail({m_path.string() + ": another program changed the file meanwhile, which is now read as " +
                     file.encoding.describe() + ", so nothing was written"});
    // A program that writes without the lock may have changed a key this
    // change sets: its value is not overwritten. (Other keys it changed are
    // kept as it wrote them: the edits are made on the file as it is now.)
    for (const Parts::Base& base : m_parts->editBases) {
        const std::optional<std::string_view> now = file.document.find(base.section, base.key);
        const bool same = now ? base.bytes && *base.bytes == *now : !base.bytes;
        if (!same)
            return fail({m_path.string() + ": another program changed [" + base.section + "] " + base.key +
                         " meanwhile (without taking the lock), so nothing was written; try again"});
    }
    DecidedFile written;
    if (WriteResult checked = newContent(file, written); !checked) return fail(checked);
    const std::string& bytes = written.encoding.utf16() ? written.utf16Bytes : written.document.bytes();
    m_parts->edits.clear();
    if (file.stamp.exists && bytes == file.fileBytes()) return {};
    WriteResult result = m_writer(m_path, bytes);
    if (!result) {
        m_parts->cache.forget();
        return fail(result);
    }
    FileEncoding encoding = m_editsEncoding;
    encoding.utf8Text = written.encoding.utf8Text;
    m_parts->cache.keepWritten(m_path, std::move(written), encoding);
    return result;
}

// --- The change: the lock, held for the whole command.

WriteResult Profile::beginChange() {
    if (m_changeDepth > 0) {
        ++m_changeDepth;
        return {};
    }
    // Before anything is opened: a FIFO would block, a device be replaced.
    if (const std::string problem = settingsPathProblem(m_path); !problem.empty())
        return {m_path.string() + ": " + problem};
    if (m_beforeChange) {
        if (WriteResult prepared = m_beforeChange(); !prepared) return prepared;
    }
    if (WriteResult readOnly = refuseReadOnly(m_path); !readOnly) return readOnly;
    if (WriteResult locked = m_parts->lock.acquire(m_lockWait); !locked) return locked;
    m_changeDepth = 1;
    m_parts->edits.clear();
    m_changeFailure = {};
    return {};
}

void Profile::endChange() {
    if (m_changeDepth == 0) return;
    if (--m_changeDepth > 0) return;
    m_parts->edits.clear();
    m_changeFailure = {};
    m_parts->lock.release();
    if (std::exchange(m_forgetAfterChange, false)) reread(Reread::Afresh);
}

Profile::Change::Change(Profile& profile) : m_profile(profile) {
    m_result = m_profile.withHint(m_profile.beginChange());
    if (!m_result) return;
    // The state read under the lock is the one the change builds on.
    if (m_profile.m_viewDepth++ == 0 || m_profile.m_changeDepth == 1) m_profile.m_rereadDue = true;
}

WriteResult Profile::Change::commit() {
    if (!m_result) return m_result;
    if (!m_profile.m_changeFailure.ok()) return m_profile.withHint(m_profile.m_changeFailure);
    if (m_profile.m_changeDepth > 1) return {};  // the outermost change writes
    return m_profile.withHint(m_profile.commit());
}

bool Profile::Change::failed() const { return !m_result || !m_profile.m_changeFailure.ok(); }

Profile::Change::~Change() {
    if (!m_result) return;
    if (m_profile.m_changeDepth == 1 && m_profile.m_changeFailure.ok() && !m_profile.m_parts->edits.empty()) {
        // Never silent: whoever forgot to commit hears of it here.
        if (const WriteResult committed = commit(); !committed)
            std::fprintf(stderr, "quorlane: the settings could not be saved: %s\n", committed.error.c_str());
    }
    --m_profile.m_viewDepth;
    m_profile.endChange();
}

}  // namespace quorlane
