/*
 * Serves one loopback TCP client at a time on a background thread, acting as a network serial
 * server with chosen faults. The constructor binds a free port and starts serve(), which accepts
 * connections and hands each to talk(); talk() reads bytes, lets take() strip and answer RFC 2217
 * negotiation, and may flood the socket. Data, time-set messages and the flood count are shared
 * with the test thread under m_mutex or as atomics.
 */
#pragma once
// A network serial server in a few lines, on a thread of its own, for the
// faults a real one can show: it floods the line with data, never answers a
// purge, or echoes what it is sent. Over RFC 2217 it takes every line setting
// as asked; raw, it just passes data. It notes when each time-set message
// ("<T...>" CR LF) had come whole, for how late Sync's message arrived.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorlane::test {

class LineServer {
public:
    struct Options {
        bool rfc2217 = true;
        bool flood = false;        // send data as fast as the connection takes it...
        // Used only with flood set; 0 sends without limit, any other value keeps the total sent at
        // or below elapsed seconds times this rate.
        std::size_t floodRate = 0; // ...or this many bytes a second
        bool answerPurge = true;   // answer PURGE-DATA
        bool echo = false;         // send back every data byte
        bool acknowledge = false;  // answer each message "<IDnn>ACK" as a clock does
    };
    struct TimeSet {
        std::string message;  // without CR LF
        std::chrono::system_clock::time_point cameAt;
    };

    explicit LineServer(Options options) : m_options(options) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The zero-initialised address has port 0, so the system picks a free port; getsockname
        // then reads back which one.
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_listen, 4) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("the test server cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LineServer() {
        // serve and talk each poll with a 20 ms timeout and recheck m_stop, so the thread notices
        // the stop within about that long and join returns.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    std::string url() const { return std::string(m_options.rfc2217 ? "rfc2217" : "tcp") + "://127.0.0.1:" + std::to_string(m_port); }
    std::vector<TimeSet> timeSets() const {
        std::lock_guard lock(m_mutex);
        return m_timeSets;
    }
    // Every data byte received (Telnet taken off).
    std::string received() const {
        std::lock_guard lock(m_mutex);
        return m_data;
    }
    std::size_t floodedBytes() const { return m_flooded.load(); }

private:
    static constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDo = 253, kComPort = 44;

    void serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // A timeout or poll error just rechecks m_stop; connections are served one after
            // another.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) continue;
            talk(client);
            ::close(client);
        }
    }

    void talk(int fd) {
        const std::string chunk(65536, 'x');
        const auto start = std::chrono::steady_clock::now();
        m_flooded = 0;
        std::string pending;  // Telnet bytes not yet whole
        while (!m_stop) {
            pollfd p{fd, static_cast<short>(POLLIN | (m_options.flood ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (p.revents & POLLIN) {
                char buffer[4096];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                // End of stream or a read error ends this connection; serve then closes it.
                if (n <= 0) return;
                pending.append(buffer, static_cast<std::size_t>(n));
                const std::string out = take(pending);
                if (!out.empty() && !writeAll(fd, out)) return;
            }
            if ((p.revents & POLLOUT) && m_options.flood) {
                std::size_t size = chunk.size();
                if (m_options.floodRate > 0) {
                    const auto due = static_cast<std::size_t>(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                        static_cast<double>(m_options.floodRate));
                    // For example, at rate 1000 after 0.5 s, due is 500; with 300 already sent
                    // only 200 more go, and once the count reaches due the loop sleeps 1 ms
                    // instead of sending.
                    size = std::min(size, due > m_flooded ? due - m_flooded : 0);
                    if (size == 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        continue;
                    }
                }
                // MSG_DONTWAIT makes a full socket buffer return EAGAIN, which is retried next
                // round; MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE.
                const ssize_t n = ::send(fd, chunk.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0) m_flooded += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EAGAIN) return;
            }
        }
    }

    static bool writeAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Takes what is whole in `pending`; returns what goes back.
    std::string take(std::string& pending) {
        std::string out, data;
        std::size_t at = 0;
        while (at < pending.size()) {
            const auto c = static_cast<unsigned char>(pending[at]);
            // Raw mode treats every byte as data; in RFC 2217 mode only IAC starts a Telnet
            // sequence.
            if (!m_options.rfc2217 || c != kIac) {
                data += pending[at++];
                continue;
            }
            // An IAC at the end of the buffer waits for its next byte: breaking leaves it in
            // pending for the next read.
            if (at + 1 >= pending.size()) break;
            const auto verb = static_cast<unsigned char>(pending[at + 1]);
            if (verb == kIac) {
                data += pending[at];
                at += 2;
            } else if (verb == kSb) {
                const std::size_t end = pending.find(std::string{char(kIac), char(kSe)}, at + 2);
                if (end == std::string::npos) break;
                const std::string body = pending.substr(at + 2, end - at - 2);  // option, code, value
                at = end + 2;
                // Subnegotiations for other options are dropped; a COM-PORT one is answered with
                // the same value and its code plus 100, the server's reply code, so every line
                // setting is accepted as asked.
                if (body.size() < 2 || static_cast<unsigned char>(body[0]) != kComPort) continue;
                const int code = static_cast<unsigned char>(body[1]);
                // Code 12 is PURGE-DATA; with answerPurge off it is left unanswered.
                if (code == 12 && !m_options.answerPurge) continue;
                out += std::string{char(kIac), char(kSb), char(kComPort), char(code + 100)} + body.substr(2) +
                       std::string{char(kIac), char(kSe)};
            } else {
                // Any other verb is taken as a three-byte command with one option byte; only WILL
                // COM-PORT gets DO COM-PORT back.
                if (at + 2 >= pending.size()) break;
                if (verb == kWill && static_cast<unsigned char>(pending[at + 2]) == kComPort)
                    out += std::string{char(kIac), char(kDo), char(kComPort)};
                at += 3;
            }
        }
        pending.erase(0, at);
        if (data.empty()) return out;
        // The echo doubles each 255 byte so the client reads it as data, not as IAC.
        if (m_options.echo) out += m_options.rfc2217 ? escaped(data) : data;
        std::lock_guard lock(m_mutex);
        m_data += data;
        // m_scanned marks where the next message starts, so each CR LF-ended message is examined
        // once even when it arrives across several reads.
        for (std::size_t end; (end = m_data.find("\r\n", m_scanned)) != std::string::npos;) {
            const std::string message = m_data.substr(m_scanned, end - m_scanned);
            m_scanned = end + 2;
            if (message.rfind("<T", 0) == 0) m_timeSets.push_back({message, std::chrono::system_clock::now()});
            // The reply repeats the message's first six bytes, so "<ID07>..." is answered
            // "<ID07>ACK" CR LF.
            if (m_options.acknowledge && message.rfind("<ID", 0) == 0) out += message.substr(0, 6) + "ACK\r\n";
        }
        return out;
    }

    static std::string escaped(const std::string& data) {
        std::string out;
        for (char c : data) {
            out += c;
            if (static_cast<unsigned char>(c) == kIac) out += c;
        }
        return out;
    }

    Options m_options;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_flooded{0};
    mutable std::mutex m_mutex;
    std::string m_data;
    std::size_t m_scanned = 0;
    std::vector<TimeSet> m_timeSets;
    std::thread m_thread;
};

}  // namespace quorlane::test
