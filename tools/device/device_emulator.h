#pragma once
// A clock emulator: answers messages as the device does (or stays silent,
// chatters, answers late, drops, ignores or hangs up, for fault tests), checks
// the line settings the program put on the port, and decodes what it
// receives. The command-line program and the tests share it.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "line_memory.h"
#include "line_timing.h"

namespace quorlane {

struct EmulatorOptions {
    // The clocks on the line by device number, each answering and holding its
    // own messages; other numbers are ignored. Empty: every number answers.
    std::vector<int> ids{};
    int delayMs = 0;      // answer each message this long after it arrived, each on its own time
    bool silent = false;  // never answer
    bool garbage = false; // noise before the acknowledgement
    bool chatter = false; // never stop sending
    // Send every byte back as it arrives, before any answer: a loopback plug
    // (with silent), or an adapter or server that echoes what it passes on.
    bool echo = false;
    int drop = 0;         // ignore the first N messages received
    int closeAfter = -1;  // hang up (like a pulled cable) after N messages; -1 never
    // Never answer these messages (counted from 1). A message received again
    // right after itself is a repetition and counts once: all its attempts go
    // unanswered.
    std::vector<int> ignore{};
    int baud = 9600;      // the speed the program should set; with 1 stop bit and no handshaking
    // Answer at the line's speed, as a clock on a real line does: an answer
    // begins once the message has crossed the modelled line, and each of its
    // bytes takes its bits at the speed the port set. Unpaced, an answer is
    // written at once, as a pseudo-terminal allows.
    bool paced = false;
    // Serve the line under SCHED_FIFO at this priority (0: as any thread), so
    // arrivals are still read the moment they come on a loaded machine.
    int fifoPriority = 0;
};

enum class MessageKind { ClearMemory, CityYear, TimeSet, Format, Unrecognised };
// What a message (without its CR LF) is; a message of a kind with a device
// header has two digits in it.
MessageKind messageKind(std::string_view message);
// The number decimal digits spell ("07" is 7); the caller has checked they are digits.
int digitsValue(std::string_view digits);

// Plain-words description of one message (without its CR LF), e.g.
// "clear memory (device 01)".
std::string decodeMessage(std::string_view message);

// The bytes as text a person can read: CR, LF and other control bytes escaped
// (\r, \n, \x1b).
std::string escapeBytes(std::string_view bytes);

// Splits a byte stream into CR LF terminated messages, keeps what the clocks
// on the line take and decides the replies.
class DeviceLogic {
public:
    explicit DeviceLogic(EmulatorOptions options) : m_options(options), m_memory(m_options.ids) {}
    // Takes received bytes; returns the complete messages they finished.
    std::vector<std::string> feed(std::string_view bytes);
    // The reply to one message ("" for none), counting it against drop/closeAfter.
    // A message the fault options let through is taken into the memory of
    // the clock it is for (a silent clock takes what it never answers).
    std::string replyTo(const std::string& message);
    // Whether the device should hang up now.
    bool shouldClose() const;
    const EmulatorOptions& options() const { return m_options; }
    const LineMemory& memory() const { return m_memory; }
    // What became of the message replyTo() saw last, in words; "" when no clock took it.
    const std::string& lastTaken() const { return m_lastTaken; }

private:
    EmulatorOptions m_options;
    LineMemory m_memory;
    std::string m_lastTaken;
    std::string m_pending;
    int m_count = 0;         // messages received
    int m_distinct = 0;      // messages received, repetitions counted once
    std::string m_previous;  // the message received last
};

// The emulator on a pseudo-terminal, served by a thread of its own.
class PtyDevice {
public:
    // Called on the serving thread for every complete message (without CR LF)
    // with the reply sent to it ("" for none).
    using MessageHandler = std::function<void(const std::string& message, const std::string& reply)>;
    // Called on the serving thread for each line setting that differs from
    // what the options expect, once per difference.
    using LineHandler = std::function<void(const std::string& difference)>;
    // One message as the line's clocks took it.
    struct Received {
        std::string message;  // without CR LF
        std::string reply;    // "" for none
        Arrival arrival;      // when it had arrived over the modelled line
        std::string taken;    // what the clocks made of it (DeviceLogic::lastTaken())
    };
    using TimedMessageHandler = std::function<void(const Received& received)>;

    explicit PtyDevice(EmulatorOptions options = {});
    PtyDevice(EmulatorOptions options, MessageHandler onMessage, LineHandler onLineDifference = {});
    PtyDevice(EmulatorOptions options, TimedMessageHandler onMessage, LineHandler onLineDifference = {});
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // The path a program opens as its serial port (e.g. /dev/pts/5).
    const std::string& path() const { return m_path; }
    // Every complete message received so far, without CR LF.
    std::vector<std::string> messages() const;
    // The line settings seen, each time a message arrived, that differ from
    // what the options expect, in words (see line_check.h); empty when all
    // were as asked.
    std::vector<std::string> lineDifferences() const;
    // When each message had arrived over the line (line_timing.h), in the order of messages().
    std::vector<Arrival> arrivals() const;
    // What the clocks on the line hold now.
    LineMemory memory() const;
    // Closes the device side at once, like a pulled cable.
    void hangUp();
    // Whether the device side is closed (hangUp, or the close-after count reached).
    bool closed() const { return m_closed.load(); }
    // Why the serving thread could not have the real-time priority asked for
    // ("" when it has it, or none was asked). Known once the thread has started.
    std::string fifoRefusal() const;

private:
    using Clock = std::chrono::steady_clock;
    struct LateReply {
        Clock::time_point due;
        std::string bytes;
    };

    void serve();
    void answer(DeviceLogic& logic, const std::string& message, const Arrival& arrival);
    // Queues `reply` to go out at the line's speed once `arrival` has crossed the line.
    void queuePaced(const std::string& reply, const Arrival& arrival);
    // Splits what was read into messages and answers each, with its arrival.
    void receive(DeviceLogic& logic, std::string_view bytes);
    void sendDueReplies();
    void checkLine();
    void writeAll(std::string_view bytes);
    void closeFds();

    EmulatorOptions m_options;
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    TimedMessageHandler m_onMessage;
    LineHandler m_onLineDifference;
    LineModel m_line;
    char m_lastByte = 0;  // the last byte read, for a CR LF split over two reads
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_lineDifferences;
    std::vector<Arrival> m_arrivals;
    LineMemory m_memory;
    std::deque<LateReply> m_late;  // serving thread only
    std::string m_fifoRefusal;     // under m_mutex
    std::atomic<bool> m_started{false};
    bool m_closeWhenAnswered = false;
    std::thread m_thread;
};

}  // namespace quorlane
