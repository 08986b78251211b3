#include "send_with_ack.h"

#include <algorithm>

#include "ms_comm.h"
#include "progress_view.h"
#include "waiter.h"

namespace quorlane {

namespace {

constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kBytesAfterHeader = 2;

// Bytes that came before the message was sent answer something earlier,
// and so do those still on their way (a network server purges what it holds).
void dropStaleBytes(CMSComm& comm) {
    if (comm.GetInBufferCount() > 0) comm.GetInput();
    comm.SetInBufferCount(0);
}

// One whole message out, then wait until the port has sent it; each
// wait ends as soon as the queue shrinks. A port whose queue stops shrinking
// (a stuck line) is given up after a while. A cancel request does not cut
// this short: the message leaves whole.
void transmit(CMSComm& comm, Waiter& waiter, std::string_view message) {
    comm.SetOutBufferCount(0);
    comm.SetOutput(message);
    int count = comm.GetOutBufferCount();
    while (count > 0) {
        const int before = count;
        waiter.waitUntil(
            kMaxDrainStallMs,
            [&] {
                count = comm.GetOutBufferCount();
                return count < before;
            },
            Interrupt::Never);
        if (count >= before) throw PortError(comm.devicePath(), "output did not drain");
    }
}

// A port that failed while the message went out (a network server that hung
// up instead of passing it on) ends the command rather than a report that it finished.
void requireHealthyPort(CMSComm& comm) { (void)comm.GetOutBufferCount(); }

bool bytesWaiting(CMSComm& comm) { return comm.GetInBufferCount() != 0; }

// Waits for the first reply byte, at most Delay in 10 ms steps less one.
void waitForFirstByte(CMSComm& comm, Waiter& waiter, const LinkTiming& timing) {
    const int waitMs = firstByteWaitMs(timing.delayMs);
    if (waitMs > 0 && !bytesWaiting(comm)) waiter.waitUntil(waitMs, [&] { return bytesWaiting(comm); }, Interrupt::OnCancel);
}

// Reads until a CharDelay pause brings nothing more. The pause after a read
// ends as soon as more bytes are waiting: on a real line an answer comes a
// byte at a time, and a whole pause after each read would wait once more for
// an answer that the first pause already saw arrive. The reply is complete
// when a whole CharDelay passes with nothing new. A device that never stops
// sending is cut off after kMaxCollectMs or kMaxReplyBytes read; whatever it
// sends later waits in the port.
std::size_t collectReply(CMSComm& comm, Waiter& waiter, const LinkTiming& timing, std::string& reply) {
    const int charDelay = timing.charDelayMs;
    const long long start = waiter.nowMs();
    std::size_t readBytes = 0;
    while (comm.GetInBufferCount() > 0) {
        const std::string input = comm.GetInput();
        readBytes += input.size();
        reply += input;
        if (reply.size() > kMaxReplyBytes) reply.erase(0, reply.size() - kMaxReplyBytes);
        if (charDelay > 0) waiter.waitUntil(charDelay, [&] { return bytesWaiting(comm); }, Interrupt::OnCancel);
        else waiter.sleep(0);  // the port still takes in what has come
        if (waiter.cancelRequested() || waiter.nowMs() - start >= kMaxCollectMs || readBytes >= kMaxReplyBytes) break;
    }
    return readBytes;
}

// How many answers `bytes` hold: each begins with the header.
int countAnswers(std::string_view bytes, std::string_view header) {
    int answers = 0;
    for (std::size_t at = bytes.find(header); at != std::string_view::npos; at = bytes.find(header, at + header.size()))
        ++answers;
    return answers;
}

// After an acknowledgement that took `attempts` transmissions, the device may
// still answer the other attempts. Those answers arrive, at the latency the
// acknowledgement showed, no later than the attempts' span after it; each is
// given Delay on top. They are read and dropped, so none is taken for the
// next message's acknowledgement. `reply` holds the acknowledgement and what
// came with it.
void awaitOwedAnswers(CMSComm& comm, Waiter& waiter, const LinkTiming& timing, std::string reply,
                      std::string_view header, int attempts, long long deadline) {
    while (countAnswers(reply, header) < attempts && !waiter.cancelRequested()) {
        const long long left = deadline - waiter.nowMs();
        if (left <= 0) return;
        if (!waiter.waitUntil(static_cast<int>(left), [&] { return bytesWaiting(comm); }, Interrupt::OnCancel)) return;
        collectReply(comm, waiter, timing, reply);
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

bool findAckOf(std::string& reply, std::string_view message, bool& echoed) {
    const std::string_view header = message.substr(0, std::min(kHeaderBytes, message.size()));
    const std::size_t need = header.size() + kBytesAfterHeader;
    std::size_t pos = 0;
    while (pos + need <= reply.size()) {
        const std::string_view rest = std::string_view(reply).substr(pos);
        if (!rest.starts_with(header)) {
            ++pos;
            continue;
        }
        if (message.size() > need && rest.starts_with(message)) {
            echoed = true;
            pos += message.size();
            continue;
        }
        reply.erase(0, pos);
        // The echo may still be coming: too early to tell it from an answer.
        return !(message.size() > need && message.starts_with(rest));
    }
    reply.erase(0, std::min(pos, reply.size()));
    return false;
}

int firstByteWaitMs(int delayMs) { return std::max(0, (key::kDelay.held(delayMs) / 10 - 1) * 10); }

std::string unansweredReason(const LinkTiming& timing, const AckAttempts& attempts) {
    std::string reason =
        attempts.echoed    ? "the line echoes: the message itself came back, not its acknowledgement (a loopback "
                             "plug, or a server or adapter that echoes what it is sent?)"
        : attempts.replied ? "an answer that was not its acknowledgement"
                           : "no answer within " + std::to_string(key::kDelay.held(timing.delayMs)) + " ms";
    if (attempts.sent > 1) reason += ", " + std::to_string(attempts.sent) + " tries";
    return reason;
}

bool SendWithAck(CMSComm& comm, Waiter& waiter, ProgressView& progress, const LinkTiming& timing,
                 std::string_view message, bool waitForAck, AckAttempts* report) {
    AckAttempts ignored;
    AckAttempts& told = report ? *report : ignored;
    told = {};
    if (waiter.cancelRequested()) return false;
    int retriesLeft = timing.repeat;
    const std::string_view header = message.substr(0, std::min(kHeaderBytes, message.size()));
    std::string reply;
    if (waitForAck) dropStaleBytes(comm);
    // Dropping can wait (for a network server's answer): a cancel meanwhile sends nothing.
    if (waiter.cancelRequested()) return false;

    int attempts = 0;
    long long firstSentAt = 0;
    for (;;) {
        transmit(comm, waiter, message);
        const long long sentAt = waiter.nowMs();
        told.leftAtMs = sentAt;
        if (++attempts == 1) firstSentAt = sentAt;
        told.sent = attempts;
        if (!waitForAck) {
            showStatus(progress, waiter, "Finished", false);
            requireHealthyPort(comm);
            progress.setStatus("");
            progress.repaint(false);
            return true;
        }
        waitForFirstByte(comm, waiter, timing);
        if (collectReply(comm, waiter, timing, reply) > 0) told.replied = true;
        if (findAckOf(reply, message, told.echoed)) {
            const long long ackAt = waiter.nowMs();
            showStatus(progress, waiter, "ACK", false);
            progress.setStatus("");
            if (attempts > 1)
                awaitOwedAnswers(comm, waiter, timing, std::move(reply), header, attempts,
                                 ackAt + (sentAt - firstSentAt) + timing.delayMs);
            return true;
        }
        if (waiter.cancelRequested()) return false;
        showStatus(progress, waiter, "Timeout", true);
        const bool again = retriesLeft > 0 && !waiter.cancelRequested();
        progress.setStatus(again ? "Repeat" : "");
        progress.repaint(true);
        if (!again) return false;
        --retriesLeft;
    }
}

}  // namespace quorlane
