#pragma once
// Stand-ins for the link's surroundings, all on one virtual clock: a port whose
// device is scripted against that clock, a waiter that advances it, and a
// progress view; each writes what happens to one shared log.

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "port.h"
#include "progress_view.h"
#include "waiter.h"

namespace quorlane::test {

struct EventLog {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
    // Runs of the same entry become "entry xN", so long waits read as one line.
    std::vector<std::string> compact() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < entries.size();) {
            std::size_t j = i;
            while (j < entries.size() && entries[j] == entries[i]) ++j;
            out.push_back(j - i > 1 ? entries[i] + " x" + std::to_string(j - i) : entries[i]);
            i = j;
        }
        return out;
    }
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(out),
                     [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        return out;
    }
};

inline std::string visible(std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

// Time moves in 1 ms steps, so a wait ends at the first millisecond its
// condition holds. Sleeps log "sleep N"; waits log "wait N -> T" (ready after
// T ms), "wait N -> timeout" or "wait N -> cancelled".
class LoggingWaiter final : public Waiter {
public:
    explicit LoggingWaiter(EventLog& log) : m_log(log) {}
    void sleep(int ms) override {
        m_log.add("sleep " + std::to_string(ms));
        for (int i = 0; i < ms && !cancelRequested(); ++i) tick();
    }
    bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) override {
        const long start = now;
        const auto stop = [&] { return interrupt == Interrupt::OnCancel && cancelRequested(); };
        bool done = ready && ready();
        while (!done && now - start < ms && !stop()) {
            tick();
            done = ready && ready();
        }
        m_log.add("wait " + std::to_string(ms) + " -> " +
                  (done ? std::to_string(now - start) : stop() ? std::string("cancelled") : std::string("timeout")));
        return done;
    }
    long long nowMs() override { return now; }

    long now = 0;
    long cancelAt = -1;  // a cancel request comes at this time; -1 never

private:
    void tick() {
        ++now;
        if (cancelAt >= 0 && now >= cancelAt) requestCancel();
    }
    EventLog& m_log;
};

class LoggingProgress final : public ProgressView {
public:
    explicit LoggingProgress(EventLog& log) : m_log(log) {}
    void showCentred() override { m_log.add("show"); }
    void hide() override { m_log.add("hide"); }
    void ShowProgress(const std::string& step) override { m_log.add("step " + step); }
    void setStatus(const std::string& status) override { m_log.add("status " + status); }
    void repaint(bool alsoMainWindow) override { m_log.add(alsoMainWindow ? "repaint both" : "repaint"); }

private:
    EventLog& m_log;
};

// What the device sends back to one transmission, `afterMs` after it.
struct Reply {
    int afterMs = 0;
    std::string bytes;
};

class ScriptedPort final : public SerialPort {
public:
    ScriptedPort(const LoggingWaiter& clock, EventLog& log) : m_clock(clock), m_log(log) {}

    // Replies to the 1st, 2nd, ... transmission; none once the list runs out.
    std::vector<std::optional<Reply>> replies;
    int drainMs = 0;         // how long the line takes to send one message
    int drainStallAfter = -1;  // bytes left queued for good (a stuck line); -1 none
    int chatterPerMs = 0;    // bytes of noise the device sends per ms, forever
    std::vector<std::string> transmissions;
    std::string device;
    LineSettings settings;

    void open(const std::string& path, const LineSettings& line) override {
        if (!openError.empty()) throw PortError(path, openError);
        device = path;
        settings = line;
        m_open = true;
        m_chatterFrom = m_clock.now;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void discardOutput() override {
        m_log.add("discard");
        m_queued = 0;
    }
    void writeAll(std::string_view bytes) override {
        m_log.add("write " + visible(bytes));
        const std::size_t index = transmissions.size();
        transmissions.emplace_back(bytes);
        m_queued = bytes.size();
        m_writeAt = m_clock.now;
        if (index < replies.size() && replies[index])
            m_arrivals.push_back({m_clock.now + replies[index]->afterMs, replies[index]->bytes});
    }
    std::size_t bytesToWrite() override {
        if (drainStallAfter >= 0) return std::min<std::size_t>(m_queued, drainStallAfter);
        if (drainMs <= 0) return 0;
        const long left = m_writeAt + drainMs - m_clock.now;
        return left <= 0 ? 0 : (m_queued * left + drainMs - 1) / drainMs;
    }
    std::size_t bytesAvailable() override {
        if (!failure.empty()) throw PortError(device, failure);
        pump();
        return m_inbox.size();
    }
    std::string readAll() override {
        pump();
        m_log.add("read " + visible(m_inbox));
        return std::exchange(m_inbox, {});
    }
    // The device sends `bytes` at virtual time `at`, whatever was transmitted.
    void arrive(long at, std::string bytes) { m_arrivals.push_back({at, std::move(bytes)}); }
    // Bytes the device sent that nobody has read yet.
    std::string unread() {
        pump();
        return m_inbox;
    }

    std::string openError;  // open() fails with this reason
    std::string failure;    // the device vanishes: bytesAvailable() fails with this reason

private:
    void pump() {
        for (auto it = m_arrivals.begin(); it != m_arrivals.end();) {
            if (it->at > m_clock.now) { ++it; continue; }
            m_inbox += it->bytes;
            it = m_arrivals.erase(it);
        }
        if (chatterPerMs > 0) {
            m_inbox.append(static_cast<std::size_t>((m_clock.now - m_chatterFrom) * chatterPerMs), 'x');
            m_chatterFrom = m_clock.now;
        }
    }
    struct Arrival {
        long at;
        std::string bytes;
    };
    const LoggingWaiter& m_clock;
    EventLog& m_log;
    bool m_open = false;
    std::size_t m_queued = 0;
    long m_writeAt = 0;
    long m_chatterFrom = 0;
    std::vector<Arrival> m_arrivals;
    std::string m_inbox;
};

}  // namespace quorlane::test
