// quorlane-device as a program: several clocks on one line (--id 1,2,5),
// each naming itself in the output, and the device numbers it refuses.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// The program running with its output read through a pipe.
class DeviceProgram {
public:
    // Puts the program path in front as argv[0]; if the pipe cannot be made, both m_pid and m_out
    // stay -1, so the destructor does nothing and reads find no output.
    explicit DeviceProgram(std::vector<std::string> args) {
        args.insert(args.begin(), QUORLANE_DEVICE_PATH);
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        // In the child, stdout and stderr both go into the pipe's write end, so output() holds
        // both streams interleaved; a failed execv exits with 127.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipe[1], 1);
            ::dup2(pipe[1], 2);
            ::close(pipe[0]);
            // The argv pointers point into `args`, which stays alive until execv replaces the
            // child.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipe[1]);
        // The parent closes its write end, so once the child exits a read returns 0 and readUntil
        // stops early instead of waiting out its limit.
        m_out = pipe[0];
    }
    ~DeviceProgram() {
        // Only a child not already reaped by finish() is killed and waited for here, so no child
        // is left behind.
        if (m_pid > 0 && !m_finished) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }

    // Reads until `text` is in the output or the program has said nothing more for a while.
    const std::string& readUntil(const std::string& text) {
        // At most 5 s in all, polled in 50 ms steps; a read of 0 or an error ends the loop before
        // the text is found.
        const auto giveUp = steady_clock::now() + seconds(5);
        while (m_output.find(text) == std::string::npos && steady_clock::now() < giveUp) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[512];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0) break;
            m_output.append(buffer, std::size_t(n));
        }
        return m_output;
    }
    // Stops it as Ctrl-C would; returns its exit status.
    int finish(int signal = SIGINT) {
        // finish(0) sends nothing, for a program expected to exit on its own. The search text is
        // never printed, so the read drains all output until end of file or 5 s before waitpid.
        if (signal) ::kill(m_pid, signal);
        readUntil("\x01never");
        int raw = 0;
        ::waitpid(m_pid, &raw, 0);
        m_finished = true;
        // A child ended by a signal gives -1, so a result of 0 means the program caught SIGINT and
        // exited normally.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_finished = false;
    std::string m_output;
};

// The line's other end, as a program opens a serial port.
int openLine(const std::string& path) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal; the line
    // is then set raw at 9600 baud.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd >= 0 && ::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

// Collects until the first CRLF or 5 s, so it can return a partial reply, or more than one reply
// if they arrive in the same read.
std::string readReply(int fd) {
    std::string got;
    const auto giveUp = steady_clock::now() + seconds(5);
    while (got.find("\r\n") == std::string::npos && steady_clock::now() < giveUp) {
        pollfd p{fd, POLLIN, 0};
        char buffer[64];
        if (::poll(&p, 1, 50) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, std::size_t(n));
        }
    }
    return got;
}

}  // namespace

TEST(DeviceProgram, SeveralClocksOnOneLineNameThemselves) {
    DeviceProgram device({"--id", "1,2,5"});
    // The program's first line is the device path; the rest names the devices it answers for.
    const std::string start = device.readUntil("on this line\n");
    const std::string path = start.substr(0, start.find('\n'));
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << start;
    EXPECT_EQ(start.substr(path.size()), "\ndevices 01, 02 and 05 on this line\n");

    const int line = openLine(path);
    ASSERT_GE(line, 0);
    // Clear memory for device 07 (not on this line), a time message with no device number, then
    // clear memory for 02: the first CRLF read back is 02's acknowledgement, so neither earlier
    // message was answered.
    const std::string messages = "<ID07><Z*>\r\n<T0703143235959>\r\n<ID02><Z*>\r\n";
    ASSERT_EQ(::write(line, messages.data(), messages.size()), ssize_t(messages.size()));
    EXPECT_EQ(readReply(line), "<ID02>ACK\r\n");
    // Waits for the program to log the last message before closing the line and stopping it, so
    // output() has every block checked below.
    device.readUntil("device 02 cleared its memory\n");
    ::close(line);
    EXPECT_EQ(device.finish(), 0);

    const std::string& out = device.output();
    // The log shows CR LF as the four characters \r\n, hence the escaped backslashes.
    for (const char* said : {"clear memory (device 07)\n  raw:   <ID07><Z*>\\r\\n\n  reply: (none)\n"
                             "  clock: no clock on this line is device 07: ignored\n",
                             "  clock: devices 01, 02 and 05 set the time\n",
                             "clear memory (device 02)\n  raw:   <ID02><Z*>\\r\\n\n  reply: <ID02>ACK\\r\\n\n"
                             "  clock: device 02 cleared its memory\n"})
        EXPECT_NE(out.find(said), std::string::npos) << said << "\nin:\n" << out;
}

TEST(DeviceProgram, DeviceNumbersMustBeAListOfDistinctNumbersUpTo99) {
    // A duplicate, a number over 99, an empty list or item, a leading or trailing comma, a letter,
    // a negative number and a space-separated list are each refused.
    for (const char* ids : {"1,1", "100", "", "1,,2", "1,", ",1", "a", "-1", "1 2"}) {
        DeviceProgram device({"--id", ids});
        EXPECT_EQ(device.finish(0), 2) << ids;
        EXPECT_EQ(device.output(),
                  "quorlane-device: --id needs device numbers from 0 to 99, each once, separated by commas "
                  "(e.g. --id 1,2,5)\n")
            << ids;
    }
    // --id with no value also exits with status 2; its text is not checked.
    DeviceProgram missing({"--id"});
    EXPECT_EQ(missing.finish(0), 2);
}
