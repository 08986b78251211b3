#include "send_with_ack.h"

#include <algorithm>
#include <cstdint>

#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "waiter.h"

namespace quorlane {

namespace {

constexpr int kDrainPollMs = 50;
constexpr int kFirstBytePollMs = 10;
constexpr int kStatusShowMs = 100;
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kBytesAfterHeader = 2;

// Milliseconds from [Send]; a negative value counts as none.
int readMs(const Profile& profile, const char* key, int def) {
    return std::max(0, profile.GetProfileInt("Send", key, def));
}

// Step 2: one whole message out, then wait until the port has sent it. A port
// whose queue stops shrinking (a stuck line) is given up after a while.
void transmit(CMSComm& comm, Waiter& waiter, std::string_view message) {
    comm.SetOutBufferCount(0);
    comm.SetOutput(message);
    int stalledMs = 0;
    int lastCount = comm.GetOutBufferCount();
    while (lastCount > 0) {
        waiter.sleep(kDrainPollMs);
        const int count = comm.GetOutBufferCount();
        stalledMs = count < lastCount ? 0 : stalledMs + kDrainPollMs;
        if (count > 0 && stalledMs >= kMaxDrainStallMs) throw PortError(comm.devicePath(), "output did not drain");
        lastCount = count;
    }
}

// Step 4: up to n - 1 polls 10 ms apart for the first reply byte.
void waitForFirstByte(CMSComm& comm, Waiter& waiter, const Profile& profile) {
    const auto steps = static_cast<std::uint16_t>(readMs(profile, "Delay", 500) / 10);
    if (comm.GetInBufferCount() != 0) return;
    for (int i = 1; i < steps; ++i) {
        waiter.sleep(kFirstBytePollMs);
        if (comm.GetInBufferCount() != 0) return;
    }
}

// Step 5: read until a CharDelay pause brings nothing more. A device that
// never stops sending is cut off after kMaxCollectMs of pauses or
// kMaxReplyBytes read; whatever it sends later waits in the port.
void collectReply(CMSComm& comm, Waiter& waiter, const Profile& profile, std::string& reply) {
    const int charDelay = readMs(profile, "CharDelay", 50);
    int waitedMs = 0;
    std::size_t readBytes = 0;
    while (comm.GetInBufferCount() > 0) {
        const std::string input = comm.GetInput();
        readBytes += input.size();
        reply += input;
        if (reply.size() > kMaxReplyBytes) reply.erase(0, reply.size() - kMaxReplyBytes);
        waiter.sleep(charDelay);
        waitedMs += charDelay;
        if (waitedMs >= kMaxCollectMs || readBytes >= kMaxReplyBytes) break;
    }
}

void showStatus(ProgressView& progress, Waiter& waiter, const char* status, bool alsoMainWindow) {
    progress.setStatus(status);
    progress.repaint(alsoMainWindow);
    waiter.sleep(kStatusShowMs);
}

}  // namespace

bool findAck(std::string& reply, std::string_view header) {
    const std::size_t need = header.size() + kBytesAfterHeader;
    std::size_t pos = 0;
    for (; pos + need <= reply.size(); ++pos) {
        if (std::string_view(reply).substr(pos, header.size()) == header) {
            reply.erase(0, pos);
            return true;
        }
    }
    reply.erase(0, pos);
    return false;
}

bool SendWithAck(CMSComm& comm, Waiter& waiter, ProgressView& progress, const Profile& profile,
                 std::string_view message, bool waitForAck) {
    auto retriesLeft = static_cast<std::uint8_t>(profile.GetProfileInt("Send", "Repeat", 0) & 0xFF);
    const std::string_view header = message.substr(0, std::min(kHeaderBytes, message.size()));
    std::string reply;

    for (;;) {
        transmit(comm, waiter, message);
        if (!waitForAck) {
            showStatus(progress, waiter, "Finished", false);
            progress.setStatus("");
            progress.repaint(false);
            return true;
        }
        waitForFirstByte(comm, waiter, profile);
        collectReply(comm, waiter, profile, reply);
        if (findAck(reply, header)) {
            showStatus(progress, waiter, "ACK", false);
            progress.setStatus("");
            return true;
        }
        showStatus(progress, waiter, "Timeout", true);
        progress.setStatus(retriesLeft > 0 ? "Repeat" : "");
        progress.repaint(true);
        if (retriesLeft == 0) return false;
        --retriesLeft;
    }
}

}  // namespace quorlane
