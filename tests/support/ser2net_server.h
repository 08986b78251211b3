#pragma once
// A real ser2net (Debian's package, installed by scripts/setup.sh) in front of
// a device such as the emulator's pseudo-terminal, run in the foreground for
// one test or benchmark on a loopback port, with a configuration written here:
// telnet with RFC 2217 (the client sets the line) or raw TCP (the line as
// configured). Throws std::runtime_error when ser2net is missing or does not start.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorlane::test {

class Ser2net {
public:
    enum class Mode { Rfc2217, Raw };
    struct Config {
        Mode mode = Mode::Rfc2217;
        std::string device;                 // the serial device it serves
        std::string line = "9600n81";       // how it sets the line itself
        std::string address = "127.0.0.1"; // where it listens (an IPv6 address without brackets)
        // ser2net's own default: it holds what comes from the line for two
        // characters' time (at least 1 ms) before passing it on.
        bool chardelay = true;
        // TCP_NODELAY on its sockets: without it, what it passes on byte by
        // byte (chardelay off) waits for the acknowledgement of the byte before.
        bool nodelay = false;
    };

    explicit Ser2net(Config config) : m_config(std::move(config)) {
        char pattern[] = "/tmp/quorlane-ser2net-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a folder for ser2net");
        m_dir = pattern;
        const std::string program = path();
        // A free port can be taken by someone else before ser2net binds it: try another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            start(program);
            if (waitListening()) return;
            stop();
        }
        const std::string log = this->log();
        std::filesystem::remove_all(m_dir);
        throw std::runtime_error("ser2net did not start listening; its output:\n" + log);
    }
    ~Ser2net() {
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    std::uint16_t port() const { return m_port; }
    // "rfc2217://127.0.0.1:2001", "tcp://[::1]:2001".
    std::string url() const {
        const bool ipv6 = m_config.address.find(':') != std::string::npos;
        return std::string(m_config.mode == Mode::Rfc2217 ? "rfc2217://" : "tcp://") +
               (ipv6 ? "[" + m_config.address + "]" : m_config.address) + ":" + std::to_string(m_port);
    }
    // Ends it at once, as a crash or a power cut would.
    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    // Stops it for a while (a busy machine), and lets it go on.
    void pause() { ::kill(m_pid, SIGSTOP); }
    void resume() { ::kill(m_pid, SIGCONT); }
    // What it printed.
    std::string log() const {
        std::ifstream in(m_dir / "ser2net.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The installed program.
    static std::string path() {
        std::vector<std::string> places{"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
        if (const char* search = std::getenv("PATH")) {
            std::stringstream folders(search);
            for (std::string folder; std::getline(folders, folder, ':');) places.push_back(folder);
        }
        for (const std::string& folder : places) {
            const std::string candidate = folder + "/ser2net";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        throw std::runtime_error("ser2net is not installed: the network port tests need Debian's ser2net "
                                 "package (scripts/setup.sh installs it)");
    }

private:
    std::uint16_t freePort() const {
        const bool ipv6 = m_config.address.find(':') != std::string::npos;
        const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        sockaddr_storage storage{};
        socklen_t size = 0;
        if (ipv6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, m_config.address.c_str(), &in6->sin6_addr);
            size = sizeof(sockaddr_in6);
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
            in4->sin_family = AF_INET;
            ::inet_pton(AF_INET, m_config.address.c_str(), &in4->sin_addr);
            size = sizeof(sockaddr_in);
        }
        std::uint16_t port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) == 0)
            port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        if (fd >= 0) ::close(fd);
        if (port == 0) throw std::runtime_error("no free port on " + m_config.address);
        return port;
    }

    void start(const std::string& program) {
        const auto config = m_dir / "ser2net.yaml";
        std::ofstream(config) << "connection: &clock\n"
                              << "  accepter: " << (m_config.mode == Mode::Rfc2217 ? "telnet(rfc2217)," : "")
                              << (m_config.nodelay ? "tcp(nodelay)," : "tcp,")
                              << m_config.address << "," << m_port << "\n"
                              << "  connector: serialdev," << m_config.device << "," << m_config.line << ",local\n"
                              << (m_config.chardelay ? "" : "  options:\n    chardelay: false\n");
        const std::string log = (m_dir / "ser2net.log").string();
        const std::string pidFile = (m_dir / "ser2net.pid").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            // In the foreground, no lock files, nothing outside the test's folder.
            ::execl(program.c_str(), program.c_str(), "-n", "-d", "-u", "-P", pidFile.c_str(), "-c",
                    config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // Whether it listens on the port (seen in /proc, without connecting: a
    // connection would open the device).
    bool waitListening() {
        char port[8];
        std::snprintf(port, sizeof port, ":%04X", m_port);
        for (int i = 0; i < 1000; ++i) {
            if (m_pid <= 0 || ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
                std::ifstream in(table);
                for (std::string line; std::getline(in, line);) {
                    std::istringstream fields(line);
                    std::string slot, local, remote, state;
                    fields >> slot >> local >> remote >> state;
                    if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, port) == 0) return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill();
    }

    Config m_config;
    std::filesystem::path m_dir;
    std::uint16_t m_port = 0;
    pid_t m_pid = -1;
};

}  // namespace quorlane::test
