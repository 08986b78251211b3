// quorlane-device: a clock on a pseudo-terminal. Prints the port path first,
// then every message it receives, decoded, with its raw bytes and the reply.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device_emulator.h"

namespace {

// Written only by the signal handler and polled by main's wait loop; a volatile sig_atomic_t is
// the kind of object a handler may write.
volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int)
{
    // Only sets the flag; main notices it within one 50 ms sleep.
    g_interrupted = 1;
}

constexpr const char* kUsage =
    "Usage: quorlane-device [options]\n"
    "A clock device on a pseudo-terminal. Prints the port path on the first line,\n"
    "then each message received, decoded, with its raw bytes. For a time-set message\n"
    "it also prints how far its arrival lay from the second it names: the line is\n"
    "modelled at the speed the port set (a pseudo-terminal itself has none), so the\n"
    "message has arrived when its last byte would have crossed a real line.\n"
    "\n"
    "  --id N[,N...]    the clocks on the line, by device number (0 to 99): each\n"
    "                   answers and keeps its own messages, other numbers are\n"
    "                   ignored, and the time-set message sets them all, as clocks\n"
    "                   sharing an RS-485 line do (default: every number answers)\n"
    "  --delay MS       answer each message MS milliseconds after it arrived (each on\n"
    "                   its own time, so a late answer never holds back the next)\n"
    "  --silent         never answer\n"
    "  --garbage        send noise before each acknowledgement\n"
    "  --chatter        send noise all the time\n"
    "  --echo           send every byte back as it arrives, before any answer (with\n"
    "                   --silent: a loopback plug)\n"
    "  --drop N         ignore the first N messages received\n"
    "  --ignore N       never answer the Nth message (from 1; a message received again\n"
    "                   right after itself is a repetition, so all its attempts go\n"
    "                   unanswered); may be given more than once\n"
    "  --close-after N  hang up, like a pulled cable, after N messages\n"
    "  --baud N         the speed the program should set (default 9600); any other\n"
    "                   speed, 2 stop bits or handshaking on the line is reported\n"
    "  --paced          answer at the line's speed, as on a real line: each answer\n"
    "                   begins once the message has crossed the modelled line, and\n"
    "                   each of its bytes takes 10 bits at the speed the port set\n"
    "  --fifo N         serve the line under SCHED_FIFO at priority N (1 to 99), so a\n"
    "                   loaded machine does not delay what the emulator reports\n"
    "                   (needs root, CAP_SYS_NICE or an RLIMIT_RTPRIO of N)\n"
    "  --help           show this text\n";

// A non-negative decimal number, or nothing.
std::optional<int> parseCount(const char* text)
{
    char* end = nullptr;
    errno = 0;
    // strtol skips leading whitespace and accepts a sign, so " 5" and "+5" pass.
    const long value = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters such as "5x", out-of-range values (errno set),
    // negatives and anything above one billion, so the cast below keeps the value.
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 1'000'000'000)
        return std::nullopt;
    return static_cast<int>(value);
}

// "1,2,5": device numbers 0 to 99, each once, added to `ids`; false when the text is not such a list.
bool parseIds(const std::string& text, std::vector<int>& ids)
{
    std::size_t at = 0;
    // Using <= lets a final empty item be seen: "1,2," fails on the empty item after the last
    // comma, and "" fails at once.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const std::optional<int> id = item.empty() ? std::nullopt : parseCount(item.c_str());
        // ids accumulates over repeated --id options, so "--id 1 --id 1" is rejected as a
        // duplicate.
        if (!id || *id > 99 || std::find(ids.begin(), ids.end(), *id) != ids.end())
            return false;
        ids.push_back(*id);
        at = comma + 1;
    }
    return true;
}

// Fills `options` from the arguments; returns an exit code to stop with, or -1 to run.
int parseArguments(int argc, char** argv, quorlane::EmulatorOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help stops with exit code 0 wherever it appears, after any earlier options.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--silent") { options.silent = true; continue; }
        if (arg == "--garbage") { options.garbage = true; continue; }
        if (arg == "--chatter") { options.chatter = true; continue; }
        if (arg == "--echo") { options.echo = true; continue; }
        if (arg == "--paced") { options.paced = true; continue; }
        if (arg == "--id") {
            if (i + 1 == argc || !parseIds(argv[i + 1], options.ids)) {
                std::cerr << "quorlane-device: --id needs device numbers from 0 to 99, each once, separated by "
                             "commas (e.g. --id 1,2,5)\n";
                return 2;
            }
            ++i;
            continue;
        }
        // --ignore writes into this scratch value so it shares the number parsing below; the value
        // is then appended to options.ignore, which lets the option repeat.
        int ignored = 0;
        int* target = arg == "--delay" ? &options.delayMs
                    : arg == "--drop" ? &options.drop
                    : arg == "--close-after" ? &options.closeAfter
                    : arg == "--baud" ? &options.baud
                    : arg == "--fifo" ? &options.fifoPriority
                    : arg == "--ignore" ? &ignored
                    : nullptr;
        if (!target) {
            std::cerr << "quorlane-device: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
        const std::optional<int> value = i + 1 < argc ? parseCount(argv[i + 1]) : std::nullopt;
        // --ignore, --baud and --fifo need at least 1; --delay, --drop and --close-after also take
        // 0.
        const int least = target == &ignored || target == &options.baud || target == &options.fifoPriority ? 1 : 0;
        if (!value || *value < least) {
            std::cerr << "quorlane-device: " << arg << " needs a number"
                      << (least ? " of one or more" : " of zero or more") << "\n";
            return 2;
        }
        // Only --fifo has an upper bound here; the other numbers are limited only by parseCount's
        // one billion.
        if (target == &options.fifoPriority && *value > 99) {
            std::cerr << "quorlane-device: --fifo needs a priority from 1 to 99\n";
            return 2;
        }
        *target = *value;
        if (target == &ignored)
            options.ignore.push_back(ignored);
        // Skips the value just consumed.
        ++i;
    }
    // -1 means run, because every stopping path returns 0 or 2 and main runs only when the code is
    // below 0.
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    quorlane::EmulatorOptions options;
    if (const int code = parseArguments(argc, argv, options); code >= 0)
        return code;

    // Both signals only set the flag, so an interrupt ends the wait loop and the try block,
    // leaving by way of the device's destructor rather than killing the process.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // The serving thread calls print and warn while main prints its own lines, so each whole block
    // is written under this one mutex and blocks from different threads do not interleave.
    std::mutex outputMutex;
    auto print = [&](const quorlane::PtyDevice::Received& r) {
        std::lock_guard lock(outputMutex);
        // Messages come without their CR LF, so it is added back for the raw line.
        std::cout << quorlane::decodeMessage(r.message) << "\n"
                  << "  raw:   " << quorlane::escapeBytes(r.message + "\r\n") << "\n"
                  << "  reply: " << (r.reply.empty() ? "(none)" : quorlane::escapeBytes(r.reply));
        // The delay shown is the configured option, not a measured time, and only appears when
        // there was a reply.
        if (!r.reply.empty() && options.delayMs > 0)
            std::cout << " (in " << options.delayMs << " ms)";
        std::cout << "\n";
        if (!r.taken.empty())
            std::cout << "  clock: " << r.taken << "\n";
        if (const std::string timing = quorlane::describeArrival(r.message, r.arrival); !timing.empty())
            std::cout << "  time:  " << timing << "\n";
        std::cout << std::flush;
    };
    auto warn = [&](const std::string& difference) {
        std::lock_guard lock(outputMutex);
        std::cout << "line settings differ: " << difference << std::endl;
    };

    try {
        // Construction throwing, such as a pseudo-terminal that cannot be opened, lands in the
        // catch below with exit code 1.
        quorlane::PtyDevice device(options, print, warn);
        {
            std::lock_guard lock(outputMutex);
            // The path goes out first and is flushed at once, so a program reading stdout finds it
            // on the first line.
            std::cout << device.path() << std::endl;
            if (const std::string refused = device.fifoRefusal(); !refused.empty())
                std::cerr << "quorlane-device: " << refused << "; serving as any thread\n";
            if (!options.ids.empty())
                std::cout << (options.ids.size() == 1 ? "device " : "devices ") << quorlane::deviceNumbers(options.ids)
                          << " on this line" << std::endl;
        }
        // Polls every 50 ms until a signal arrives or the device side has closed.
        while (!g_interrupted && !device.closed())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // main never calls hangUp, so a close without a signal comes from the close-after count,
        // which is the number printed.
        if (device.closed() && !g_interrupted) {
            std::lock_guard lock(outputMutex);
            std::cout << "hung up after " << options.closeAfter << " message(s)" << std::endl;
        }
    } catch (const std::exception& e) {
        std::cerr << "quorlane-device: cannot open a pseudo-terminal: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
