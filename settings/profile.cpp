#include "profile.h"

#include <cstring>

#include "city_record.h"
#include "write_checks.h"

namespace quorlane {

namespace fs = std::filesystem;

Profile::Profile(fs::path file, FileWriter writer)
    : m_path(std::move(file)), m_writer(std::move(writer)), m_lock(m_path) {}

const ParseCache::Entry& Profile::state() const {
    const ParseCache::Entry* last = m_cache.last();
    if (last && !m_rereadDue && (m_viewDepth > 0 || !m_rereadEveryRead)) return *last;
    return rereadNow();
}

const ParseCache::Entry& Profile::rereadNow() const {
    m_rereadDue = false;
    return m_cache.reread(m_path, m_namedCodePage);
}

void Profile::reread(Reread what) {
    if (what == Reread::Afresh) {
        m_cache.forget();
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
    return file.error == 0 ? std::string() : m_path.string() + ": " + std::strerror(file.error);
}

void Profile::setCodePage(int codePage) {
    m_namedCodePage = codePage;
    m_cache.forget();  // read again in the code page now named
}

FileEncoding Profile::encoding() const { return state().encoding; }

std::optional<std::string> Profile::cannotHold(std::string_view text) const {
    const ParseCache::Entry& file = state();
    std::string missing;
    if (file.document.codec().encode(text, &missing)) return std::nullopt;
    return "The settings file " + m_path.string() + " is in " + file.document.codec().name() +
           ", which has no character \"" + missing + "\", so it cannot be stored there.";
}

std::string Profile::GetProfileString(std::string_view section, std::string_view key, std::string_view def) const {
    const ParseCache::Entry& file = state();
    const std::optional<std::string_view> value = file.document.find(section, key);
    if (!value) return std::string(def);
    return file.document.codec().decode(*value);
}

int Profile::GetProfileInt(std::string_view section, std::string_view key, int def) const {
    const std::optional<std::string_view> value = state().document.find(section, key);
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

WriteResult Profile::write(std::string_view section, std::string_view key, std::string_view value) {
    if (std::optional<std::string> problem = refusal(section, key, value))
        return {m_path.string() + ": " + *problem};
    // A lone write is a change of its own; inside a Change the lock is held already.
    Change change(*this);
    if (!change) return change.result();
    // Another program may have written since we last looked, even inside a View.
    const ParseCache::Entry& file = rereadNow();
    // Never replace a file we could not read: its content would be lost.
    if (file.error != 0) return {m_path.string() + ": " + std::strerror(file.error)};

    std::string missing;
    std::optional<std::string> bytes = file.document.withValue(section, key, value, &missing);
    if (!bytes)
        return {m_path.string() + ": the file is in " + file.document.codec().name() + ", which has no character \"" +
                missing + "\""};
    if (file.stamp.exists && *bytes == file.document.bytes()) return {};
    return commit(std::move(*bytes));
}

WriteResult Profile::commit(std::string bytes) {
    WriteResult result = m_writer(m_path, bytes);
    if (!result) {
        m_cache.forget();
        return result;
    }
    m_cache.keepWritten(m_path, std::move(bytes), m_namedCodePage);
    return result;
}

// --- The change: the lock, held for the whole command.

WriteResult Profile::beginChange() {
    if (m_changeDepth > 0) {
        ++m_changeDepth;
        return {};
    }
    if (m_beforeChange) {
        if (WriteResult prepared = m_beforeChange(); !prepared) return prepared;
    }
    if (WriteResult readOnly = refuseReadOnly(m_path); !readOnly) return readOnly;
    if (WriteResult locked = m_lock.acquire(m_lockWait); !locked) return locked;
    m_changeDepth = 1;
    return {};
}

void Profile::endChange() {
    if (m_changeDepth == 0) return;
    if (--m_changeDepth == 0) m_lock.release();
}

Profile::Change::Change(Profile& profile) : m_profile(profile) {
    m_result = m_profile.withHint(m_profile.beginChange());
    if (!m_result) return;
    // The state read under the lock is the one the change builds on.
    if (m_profile.m_viewDepth++ == 0 || m_profile.m_changeDepth == 1) m_profile.m_rereadDue = true;
}

Profile::Change::~Change() {
    if (!m_result) return;
    --m_profile.m_viewDepth;
    m_profile.endChange();
}

}  // namespace quorlane
