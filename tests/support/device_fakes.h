#pragma once
// Fakes for the device commands: a scripted port, a waiter on a virtual
// clock, and recorders for the progress window and the result boxes.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device_commands.h"
#include "history_file.h"
#include "port.h"
#include "progress_view.h"
#include "waiter.h"

namespace quorlane::test {

// A port whose device answers each written message at once, as the script says.
class FakePort final : public SerialPort {
public:
    // Message number (0-based) and bytes -> reply ("" for none).
    using Script = std::function<std::string(std::size_t index, std::string_view message)>;

    static std::string echoAck(std::string_view message) { return std::string(message.substr(0, 6)) + "ACK\r\n"; }
    static Script acknowledgeAll() {
        return [](std::size_t, std::string_view m) { return echoAck(m); };
    }
    static Script silent() {
        return [](std::size_t, std::string_view) { return std::string(); };
    }
    // Acknowledges everything except the messages numbered in `unanswered`.
    static Script ignoring(std::set<std::size_t> unanswered) {
        return [unanswered](std::size_t i, std::string_view m) {
            return unanswered.count(i) ? std::string() : echoAck(m);
        };
    }

    Script script = acknowledgeAll();
    bool failOpen = false;
    // Bytes still queued for output (a held line) while it returns true.
    std::function<bool()> holding;
    std::vector<std::string> written;
    std::string openedDevice;
    LineSettings openedSettings;
    int opens = 0;

    void open(const std::string& device, const LineSettings& settings) override {
        if (failOpen) throw PortError(device, "no such device");
        openedDevice = device;
        openedSettings = settings;
        m_open = true;
        ++opens;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void discardOutput() override {}
    void writeAll(std::string_view bytes) override {
        m_received += script(written.size(), bytes);
        written.emplace_back(bytes);
    }
    std::size_t bytesToWrite() override { return holding && holding() && !written.empty() ? written.back().size() : 0; }
    std::size_t bytesAvailable() override { return m_received.size(); }
    std::string readAll() override { return std::exchange(m_received, {}); }

private:
    bool m_open = false;
    std::string m_received;
};

// Waits on a virtual clock; `onWait` can move a pinned clock along with it,
// and `onWaitUntil` (when set) takes the waits for a moment instead of the
// default, which sleeps the milliseconds left. The fake port answers at once,
// so a wait for a condition is either over at once or lasts its whole time.
class VirtualWaiter final : public Waiter {
public:
    long long elapsedMs = 0;
    std::function<void(int)> onWait;
    std::function<void(SysNanos)> onWaitUntil;
    std::vector<SysNanos> waitedUntil;
    void sleep(int ms) override {
        if (ms <= 0 || cancelRequested()) return;
        pass(ms);
    }
    bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt interrupt) override {
        if (ready && ready()) return true;
        if (ms <= 0 || (interrupt == Interrupt::OnCancel && cancelRequested())) return false;
        pass(ms);
        return ready && ready();
    }
    long long nowMs() override { return elapsedMs; }

private:
    void pass(int ms) {
        elapsedMs += ms;
        if (onWait) onWait(ms);
    }
    void sleepUntil(const Clock& clock, SysNanos deadline) override {
        waitedUntil.push_back(deadline);
        if (onWaitUntil) onWaitUntil(deadline);
        else Waiter::sleepUntil(clock, deadline);
    }
};

// Records every call as one line: "show", "hide", "step:X", "status:X".
class RecordingProgress final : public ProgressView {
public:
    std::vector<std::string> events;
    bool shown = false;
    void showCentred() override {
        shown = true;
        events.push_back("show");
    }
    void hide() override {
        shown = false;
        events.push_back("hide");
    }
    void ShowProgress(const std::string& step) override { events.push_back("step:" + step); }
    void setStatus(const std::string& status) override { events.push_back("status:" + status); }
    void repaint(bool) override {}
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.rfind("step:", 0) == 0) out.push_back(e.substr(5));
        return out;
    }
};

// Records each box with the state of the port and the progress window at that moment.
class RecordingResults final : public ResultSink {
public:
    struct Shown {
        ResultMessage message;
        bool portOpen;
        bool progressShown;
    };
    RecordingResults(const SerialPort& port, const RecordingProgress& progress) : m_port(port), m_progress(progress) {}
    std::vector<Shown> shown;
    std::vector<std::string> warnings;
    void showResult(const ResultMessage& message) override {
        shown.push_back({message, m_port.isOpen(), m_progress.shown});
    }
    void showWarning(const std::string& text) override { warnings.push_back(text); }

private:
    const SerialPort& m_port;
    const RecordingProgress& m_progress;
};

// A history kept in memory; `failWith` makes appends fail with that reason.
class MemoryHistory final : public HistoryLog {
public:
    std::vector<HistoryRecord> records;
    std::string failWith;
    WriteResult append(const HistoryRecord& record) override {
        if (!failWith.empty()) return {failWith};
        records.push_back(record);
        return {};
    }
    HistoryRead read() const override { return {records, 0, {}}; }
};

}  // namespace quorlane::test
