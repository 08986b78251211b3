// The acknowledgement search on arbitrary reply streams, and SendWithAck over
// a port whose device sends fuzzed bytes at fuzzed moments on a virtual clock.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ms_comm.h"
#include "port.h"
#include "profile.h"
#include "progress_view.h"
#include "send_with_ack.h"
#include "waiter.h"

namespace fs = std::filesystem;
using namespace quorlane;

namespace {

// A header such as "<ID01>" is six bytes; a reply counts only when two more bytes follow it.
constexpr std::size_t kHeader = 6, kAfterHeader = 2;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_ack: %s\n", what);
    // Aborting makes the fuzzer record the input as a crash.
    std::abort();
}

// Whether `header` followed by two more bytes occurs in `text`.
bool holdsAck(std::string_view text, std::string_view header) {
    // True as soon as an occurrence of the header leaves room for the two bytes after it.
    for (std::size_t pos = text.find(header); pos != std::string_view::npos; pos = text.find(header, pos + 1))
        if (pos + kHeader + kAfterHeader <= text.size()) return true;
    return false;
}

// Checks that findAck agrees with the plain search, removes bytes only from the front, and on
// success starts the reply at the header.
void checkFindAck(const std::string& stream, const std::string& header) {
    std::string reply = stream;
    const bool found = findAck(reply, header);
    if (found != holdsAck(stream, header)) fail("findAck disagrees with a plain search");
    if (!stream.ends_with(reply)) fail("findAck left bytes that were not the end of the reply");
    if (found && !reply.starts_with(header)) fail("an accepted reply does not start with the header");
    // A failed search keeps the last seven bytes (a header may still be completing).
    if (!found && reply.size() != std::min(stream.size(), kHeader + kAfterHeader - 1))
        fail("a failed search kept the wrong number of bytes");
}

class VirtualClock final : public Waiter {
public:
    // Negative waits count as zero.
    void sleep(int ms) override { now += ms > 0 ? ms : 0; }
    bool waitUntil(int ms, const std::function<bool()>& ready, Interrupt) override {
        // Time moves one millisecond per poll, so ready is checked at every virtual millisecond up
        // to the deadline and no real time passes.
        for (const long long until = now + (ms > 0 ? ms : 0);; ++now) {
            if (ready && ready()) return true;
            if (now >= until) return false;
        }
    }
    long long nowMs() override { return now; }
    long long now = 0;
};

// A device that sends scripted chunks at scripted times, whatever it receives.
class FuzzPort final : public SerialPort {
public:
    struct Chunk {
        long long at;
        std::string bytes;
    };
    FuzzPort(const VirtualClock& clock, std::deque<Chunk> chunks) : m_clock(clock), m_chunks(std::move(chunks)) {}

    void open(const std::string&, const LineSettings&) override { m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void discardOutput() override {}
    void writeAll(std::string_view bytes) override {
        transmissions.emplace_back(bytes);
        m_sent = true;
    }
    std::size_t bytesToWrite() override { return 0; }
    std::size_t bytesAvailable() override {
        pump();
        return m_inbox.size();
    }
    // Bytes read before the first writeAll go to stale and later ones go to received, so the
    // checks can tell leftovers from replies.
    std::string readAll() override {
        pump();
        (m_sent ? received : stale) += m_inbox;
        return std::exchange(m_inbox, {});
    }

    std::vector<std::string> transmissions;
    std::string received;  // read after the first transmission
    std::string stale;     // read before it

private:
    void pump() {
        // Chunks are released once virtual time reaches their moment. This relies on their times
        // never decreasing.
        while (!m_chunks.empty() && m_chunks.front().at <= m_clock.now) {
            m_inbox += m_chunks.front().bytes;
            m_chunks.pop_front();
        }
    }
    const VirtualClock& m_clock;
    std::deque<Chunk> m_chunks;
    std::string m_inbox;
    bool m_open = false;
    bool m_sent = false;
};

// A folder of this process's own in memory (/dev/shm when there is one), removed at exit.
struct WorkDir {
    fs::path dir;
    WorkDir() {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id in the name gives parallel fuzz processes separate folders.
        dir = base / ("quorlane-fuzz-ack-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& settingsFile() {
    // The function-local statics create one folder per process on first use; WorkDir's destructor
    // removes it at exit.
    static const WorkDir work;
    static const fs::path file = work.dir / "Setting.ini";
    return file;
}

void checkSendWithAck(FuzzedDataProvider& provider) {
    // Small tuning values keep one input fast; 256 and 257 check the 8-bit retry count.
    const int repeat = provider.ConsumeIntegralInRange(0, 3) + (provider.ConsumeBool() ? 256 : 0);
    const int delay = provider.ConsumeIntegralInRange(-50, 400);
    const int charDelay = provider.ConsumeIntegralInRange(-10, 80);
    const bool waitForAck = provider.ConsumeBool();
    const int id = provider.ConsumeIntegralInRange(0, 99);
    {
        std::ofstream out(settingsFile(), std::ios::binary | std::ios::trunc);
        // The settings file is rewritten for each input before Profile reads it.
        out << "[Send]\nRepeat=" << repeat << "\nDelay=" << delay << "\nCharDelay=" << charDelay << "\n";
    }
    char message[16];
    // Example: id 7 gives "<ID07><Z*>\r\n", and the header is its first six bytes, "<ID07>".
    std::snprintf(message, sizeof message, "<ID%.2d><Z*>\r\n", id);
    const std::string header(message, kHeader);

    std::deque<FuzzPort::Chunk> chunks;
    long long at = 0;
    while (provider.remaining_bytes() > 0 && chunks.size() < 64) {
        // Gaps of 0-3000 ms keep chunk times non-decreasing, as pump needs; there are at most 64
        // chunks.
        at += provider.ConsumeIntegralInRange(0, 3000);
        chunks.push_back({at, provider.ConsumeRandomLengthString(96)});
    }

    VirtualClock clock;
    FuzzPort port(clock, std::move(chunks));
    Profile profile(settingsFile());
    CMSComm comm(port, profile);
    comm.setDeviceOverride("/dev/fuzz");
    comm.SetPortOpen(true);
    NullProgressView progress;
    const bool ok = SendWithAck(comm, clock, progress, LinkTiming::read(profile), message, waitForAck);

    // Only the low 8 bits of repeat count: 257 gives 2 attempts and 256 gives 1.
    const std::size_t attempts = std::size_t(repeat & 0xFF) + 1;
    if (port.transmissions.empty() || port.transmissions.size() > attempts) fail("wrong number of transmissions");
    for (const std::string& sent : port.transmissions)
        if (sent != message) fail("a transmission differs from the message");
    // Without waiting, exactly one transmission and success are expected, and nothing may be read
    // after it.
    if (!waitForAck && (!ok || port.transmissions.size() != 1 || !port.received.empty()))
        fail("a message sent without waiting read bytes or was sent again");
    if (ok && waitForAck && !holdsAck(port.received, header)) fail("accepted without an acknowledgement");
    if (!waitForAck && !port.stale.empty()) fail("bytes were read for a message sent without waiting");
    // Failure is accepted only after every attempt has been made.
    if (!ok && port.transmissions.size() != attempts) fail("gave up before every attempt was made");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // The first consumed value picks the mode: the plain search check or the full send.
    if (provider.ConsumeBool()) {
        // Headers of real messages, plus arbitrary ones.
        std::string header = provider.ConsumeBool() ? "<ID01>" : provider.ConsumeBytesAsString(kHeader);
        // ConsumeBytesAsString returns fewer bytes when the input runs out, so a short header ends
        // the run.
        if (header.size() < kHeader) return 0;
        checkFindAck(provider.ConsumeRemainingBytesAsString(), header);
    } else {
        checkSendWithAck(provider);
    }
    return 0;
}
