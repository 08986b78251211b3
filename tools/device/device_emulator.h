#pragma once
// A clock emulator: answers messages as the device does (or stays silent,
// chatters, answers late, drops or hangs up, for fault tests) and decodes what
// it receives. The command-line program and the tests share it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "line_timing.h"

namespace quorlane {

struct EmulatorOptions {
    int id = -1;          // answer only this device number; -1 answers every number
    int delayMs = 0;      // wait before answering
    bool silent = false;  // never answer
    bool garbage = false; // noise before the acknowledgement
    bool chatter = false; // never stop sending
    int drop = 0;         // ignore the first N messages
    int closeAfter = -1;  // hang up (like a pulled cable) after N messages; -1 never
};

// Plain-words description of one message (without its CR LF), e.g.
// "clear memory (device 01)".
std::string decodeMessage(std::string_view message);

// The bytes as text a person can read: CR, LF and other control bytes escaped
// (\r, \n, \x1b).
std::string escapeBytes(std::string_view bytes);

// Splits a byte stream into CR LF terminated messages and decides the replies.
class DeviceLogic {
public:
    explicit DeviceLogic(EmulatorOptions options) : m_options(options) {}
    // Takes received bytes; returns the complete messages they finished.
    std::vector<std::string> feed(std::string_view bytes);
    // The reply to one message ("" for none), counting it against drop/closeAfter.
    std::string replyTo(const std::string& message);
    // Whether the device should hang up now.
    bool shouldClose() const;
    const EmulatorOptions& options() const { return m_options; }

private:
    EmulatorOptions m_options;
    std::string m_pending;
    int m_count = 0;
};

// The emulator on a pseudo-terminal, served by a thread of its own.
class PtyDevice {
public:
    // Called on the serving thread for every complete message (without CR LF)
    // with the reply sent to it ("" for none).
    using MessageHandler = std::function<void(const std::string& message, const std::string& reply)>;
    // The same, with when the message had arrived over the modelled line.
    using TimedMessageHandler =
        std::function<void(const std::string& message, const std::string& reply, const Arrival& arrival)>;

    explicit PtyDevice(EmulatorOptions options = {});
    PtyDevice(EmulatorOptions options, MessageHandler onMessage);
    PtyDevice(EmulatorOptions options, TimedMessageHandler onMessage);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // The path a program opens as its serial port (e.g. /dev/pts/5).
    const std::string& path() const { return m_path; }
    // Every complete message received so far, without CR LF.
    std::vector<std::string> messages() const;
    // When each of them had arrived over the line (line_timing.h), in the same order.
    std::vector<Arrival> arrivals() const;
    // Closes the device side at once, like a pulled cable.
    void hangUp();
    // Whether the device side is closed (hangUp, or the close-after count reached).
    bool closed() const { return m_closed.load(); }

private:
    void serve();
    void answer(DeviceLogic& logic, const std::string& message, const Arrival& arrival);
    // Splits what was read into messages and answers each, with its arrival.
    void receive(DeviceLogic& logic, std::string_view bytes);
    void writeAll(std::string_view bytes);
    bool pause(int ms);  // false when asked to stop meanwhile
    void closeFds();

    EmulatorOptions m_options;
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    TimedMessageHandler m_onMessage;
    LineModel m_line;
    char m_lastByte = 0;  // the last byte read, for a CR LF split over two reads
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<Arrival> m_arrivals;
    std::thread m_thread;
};

}  // namespace quorlane
