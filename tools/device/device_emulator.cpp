// The clock's side of the line: splitting received bytes into messages,
// deciding each reply, and serving a pseudo-terminal from a thread.

#include "device_emulator.h"
#include "line_check.h"
#include "real_time.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace quorlane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Noise never holds '<', so it can never be mistaken for a device header.
constexpr std::string_view kGarbage = "xx?#";
constexpr std::string_view kChatter = "~#~.";
constexpr auto kChatterInterval = std::chrono::milliseconds(20);
// A sender that never ends a line must not make the device hoard memory.
constexpr std::size_t kMaxPending = 64 * 1024;
constexpr int kPollMs = 10;
constexpr auto kReplyWriteTimeout = std::chrono::seconds(1);

// "<IDnn>": the header that names the device a message is for. Returns the
// device number, -1 when the header is there but its digits are not, and -2
// when the message has no header at all (the time-set message, noise).
int headerDevice(const std::string& message)
{
    if (message.size() < 6 || message.compare(0, 3, "<ID") != 0 || message[5] != '>')
        return -2;
    const char tens = message[3], units = message[4];
    if (tens < '0' || tens > '9' || units < '0' || units > '9')
        return -1;
    return (tens - '0') * 10 + (units - '0');
}

}  // namespace

std::vector<std::string> DeviceLogic::feed(std::string_view bytes)
{
    m_pending.append(bytes);
    std::vector<std::string> messages;
    std::size_t start = 0;
    for (std::size_t end; (end = m_pending.find(kLineEnd, start)) != std::string::npos; start = end + kLineEnd.size())
        messages.emplace_back(m_pending, start, end - start);
    m_pending.erase(0, start);
    if (m_pending.size() > kMaxPending)
        m_pending.erase(0, m_pending.size() - kMaxPending);
    return messages;
}

std::string DeviceLogic::replyTo(const std::string& message)
{
    ++m_count;
    if (m_count == 1 || message != m_previous)
        ++m_distinct;
    m_previous = message;
    m_lastTaken.clear();
    const bool ignored =
        std::find(m_options.ignore.begin(), m_options.ignore.end(), m_distinct) != m_options.ignore.end();
    if (m_count <= m_options.drop || ignored)
        return {};
    if (m_options.closeAfter >= 0 && m_count > m_options.closeAfter)
        return {};  // the cable is already out
    m_lastTaken = m_memory.take(message);
    const int device = headerDevice(message);
    if (device == -2 || m_options.silent)
        return {};  // the time-set message is never answered
    if (!m_options.ids.empty() && !m_memory.hasDevice(device))
        return {};
    std::string reply = m_options.garbage ? std::string(kGarbage) : std::string();
    reply += message.substr(0, 6);
    reply += "ACK";
    reply += kLineEnd;
    return reply;
}

bool DeviceLogic::shouldClose() const
{
    return m_options.closeAfter >= 0 && m_count >= m_options.closeAfter;
}

PtyDevice::PtyDevice(EmulatorOptions options) : PtyDevice(std::move(options), TimedMessageHandler{}) {}

PtyDevice::PtyDevice(EmulatorOptions options, MessageHandler onMessage, LineHandler onLineDifference)
    : PtyDevice(std::move(options),
                onMessage ? TimedMessageHandler([onMessage](const Received& r) { onMessage(r.message, r.reply); })
                          : TimedMessageHandler{},
                std::move(onLineDifference))
{
}

PtyDevice::PtyDevice(EmulatorOptions options, TimedMessageHandler onMessage, LineHandler onLineDifference)
    : m_options(std::move(options)), m_onMessage(std::move(onMessage)), m_onLineDifference(std::move(onLineDifference)),
      m_memory(m_options.ids)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "openpty");
    m_path = name;

    // Raw: no echo of our replies back to us, no line editing, no CR/LF mapping.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // m_slave stays open: when the program on the other side closes and
    // reopens the port, the master side must not see a hang-up.
    m_thread = std::thread([this] { serve(); });
}

PtyDevice::~PtyDevice()
{
    hangUp();
}

std::vector<std::string> PtyDevice::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> PtyDevice::lineDifferences() const
{
    std::lock_guard lock(m_mutex);
    return m_lineDifferences;
}

std::vector<Arrival> PtyDevice::arrivals() const
{
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

LineMemory PtyDevice::memory() const
{
    std::lock_guard lock(m_mutex);
    return m_memory;
}

void PtyDevice::hangUp()
{
    m_stop = true;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    closeFds();
}

void PtyDevice::closeFds()
{
    // Marked first, so whoever sees the line drop also sees the device closed.
    m_closed = true;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void PtyDevice::writeAll(std::string_view bytes)
{
    const auto deadline = std::chrono::steady_clock::now() + kReplyWriteTimeout;
    while (!bytes.empty() && !m_stop && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, kPollMs);
        }
    }
}

void PtyDevice::checkLine()
{
    const std::optional<LineState> state = readLineState(m_master);
    if (!state)
        return;
    for (const std::string& difference : quorlane::lineDifferences(*state, m_options.baud)) {
        {
            std::lock_guard lock(m_mutex);
            if (std::find(m_lineDifferences.begin(), m_lineDifferences.end(), difference) != m_lineDifferences.end())
                continue;
            m_lineDifferences.push_back(difference);
        }
        if (m_onLineDifference)
            m_onLineDifference(difference);
    }
}

void PtyDevice::answer(DeviceLogic& logic, const std::string& message, const Arrival& arrival)
{
    const std::string reply = logic.replyTo(message);
    {
        // One step: whoever sees the message also sees what the clocks made of it.
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        m_arrivals.push_back(arrival);
        m_memory = logic.memory();
    }
    if (!reply.empty() && m_options.paced && arrival.speed.baud > 0)
        queuePaced(reply, arrival);
    else if (!reply.empty() && m_options.delayMs > 0)
        m_late.push_back({Clock::now() + std::chrono::milliseconds(m_options.delayMs), reply});
    else if (!reply.empty())
        writeAll(reply);
    if (m_onMessage)
        m_onMessage(Received{message, reply, arrival, logic.lastTaken()});
    if (logic.shouldClose())
        m_closeWhenAnswered = true;
}

void PtyDevice::queuePaced(const std::string& reply, const Arrival& arrival)
{
    // The model's time is the host's clock; the queue's is the steady clock.
    const auto arrived = Clock::now() + std::chrono::duration_cast<Clock::duration>(arrival.at - std::chrono::system_clock::now());
    auto start = arrived + std::chrono::milliseconds(m_options.delayMs);
    if (!m_late.empty())
        start = std::max(start, m_late.back().due);  // one line: after what is still going out
    const std::chrono::nanoseconds perByte(1'000'000'000LL * arrival.speed.bitsPerByte / arrival.speed.baud);
    // Each byte is handed over when its last bit has crossed.
    for (std::size_t i = 0; i < reply.size(); ++i)
        m_late.push_back({start + std::chrono::duration_cast<Clock::duration>(perByte * static_cast<long long>(i + 1)),
                          reply.substr(i, 1)});
}

std::string PtyDevice::fifoRefusal() const
{
    while (!m_started.load())
        std::this_thread::yield();
    std::lock_guard lock(m_mutex);
    return m_fifoRefusal;
}

void PtyDevice::receive(DeviceLogic& logic, std::string_view bytes)
{
    // The time is taken first: the bytes were written no later than this.
    const HostTime readAt = std::chrono::system_clock::now();
    const LineSpeed speed = lineSpeedOf(m_master);
    m_line.take(bytes.size(), readAt, speed);
    // Each message ends at a CR LF; its LF tells when it had arrived.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char before = i > 0 ? bytes[i - 1] : m_lastByte;
        if (bytes[i] == '\n' && before == '\r')
            ends.push_back(i);
    }
    m_lastByte = bytes.back();
    const std::vector<std::string> messages = logic.feed(bytes);
    if (!messages.empty())
        checkLine();  // the program has set the port up by the time it sends
    for (std::size_t k = 0; k < messages.size() && !m_stop; ++k) {
        if (m_closeWhenAnswered)
            break;  // the cable is already out: nothing more arrives
        const std::size_t end = k < ends.size() ? ends[k] : bytes.size() - 1;
        answer(logic, messages[k], Arrival{m_line.endOf(end), speed});
    }
}

// Late answers go out in the order their messages came, each on its own time.
void PtyDevice::sendDueReplies()
{
    while (!m_late.empty() && m_late.front().due <= Clock::now() && !m_stop) {
        writeAll(m_late.front().bytes);
        m_late.pop_front();
    }
    if (m_closeWhenAnswered && m_late.empty() && !m_stop) {
        // A pulled cable: the other side's next read or write fails.
        m_stop = true;
        closeFds();
    }
}

void PtyDevice::serve()
{
    if (m_options.fifoPriority > 0) {
        if (const std::string refused = setThreadFifo(m_options.fifoPriority); !refused.empty()) {
            std::lock_guard lock(m_mutex);
            m_fifoRefusal = "SCHED_FIFO at priority " + std::to_string(m_options.fifoPriority) +
                            " was not allowed: " + refused;
        }
    }
    m_started = true;
    DeviceLogic logic(m_options);
    if (logic.shouldClose()) {
        m_stop = true;
        closeFds();
        return;
    }
    auto nextChatter = Clock::now();
    while (!m_stop) {
        // To the nanosecond: a paced answer's bytes are due about a millisecond apart.
        std::chrono::nanoseconds timeout = std::chrono::milliseconds(kPollMs);
        if (!m_late.empty())
            timeout = std::clamp<std::chrono::nanoseconds>(m_late.front().due - Clock::now(),
                                                           std::chrono::nanoseconds::zero(), timeout);
        const timespec wait{static_cast<time_t>(timeout.count() / 1'000'000'000),
                            static_cast<long>(timeout.count() % 1'000'000'000)};
        pollfd p{m_master, POLLIN, 0};
        if (::ppoll(&p, 1, &wait, nullptr) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0 && m_options.echo)
                writeAll(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (n > 0)
                receive(logic, std::string_view(buffer, static_cast<std::size_t>(n)));
        } else if (p.revents & (POLLHUP | POLLERR)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));  // no reader: do not spin
        }
        sendDueReplies();
        if (m_stop)
            return;
        if (m_options.chatter && Clock::now() >= nextChatter) {
            // Best effort: with nobody reading, the noise is simply lost.
            [[maybe_unused]] const ssize_t n = ::write(m_master, kChatter.data(), kChatter.size());
            nextChatter = Clock::now() + kChatterInterval;
        }
    }
}

}  // namespace quorlane
