// Sync through a network serial server that floods the line, run as the
// operator runs it (quorlane-cli sync, a process of its own): its exit status,
// whether a time-set message reached the server (and how many: more than one
// when Sync sent again for a later second) and how far from the second
// it names it would have reached the clock (its time on a 9600-baud line
// added), the wall time, and the program's peak memory (maximum resident set).
// Three servers: one flooding as fast as the connection takes it, one
// sending at a 9600-baud line's full rate (a chattering clock), one quiet;
// each over RFC 2217 and raw TCP.
//
//   bench_flood [--runs N] [--cli PATH]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "line_server.h"

namespace {

using namespace std::chrono;
using quorlane::test::LineServer;

struct Run {
    int status = -1;
    long peakKiB = 0;
    double wallMs = 0;
    bool arrived = false;
    std::size_t messages = 0;  // time-set messages the server received (more than one: Sync sent again)
    double offMs = 0;  // arrival on the clock's line less the second named
    std::string lastError;
};

// "<T2612141164510>": 14 December 2026, Monday, 16:45:10 UTC.
sys_seconds namedSecond(const std::string& message) {
    const auto field = [&](std::size_t at) { return std::stoi(message.substr(at, 2)); };
    const year_month_day date{year(2000 + field(2)), month(unsigned(field(4))), day(unsigned(field(6)))};
    return sys_days(date) + hours(field(9)) + minutes(field(11)) + seconds(field(13));
}

Run syncOnce(const std::string& cli, const LineServer& server, const std::filesystem::path& dir) {
    const std::string settings = (dir / "Setting.ini").string();
    std::ofstream(settings) << "[Send]\nBaud=9600\n";
    const std::string err = (dir / "err").string();
    const auto start = steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        const std::string url = server.url();
        ::execl(cli.c_str(), cli.c_str(), "--settings", settings.c_str(), "--device", url.c_str(), "sync",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int raw = 0;
    rusage usage{};
    ::wait4(pid, &raw, 0, &usage);
    Run run;
    run.wallMs = duration<double, std::milli>(steady_clock::now() - start).count();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.peakKiB = usage.ru_maxrss;
    std::ifstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("quorlane-cli: ", 0) == 0) run.lastError = line;
    const auto sets = server.timeSets();
    run.messages = sets.size();
    if (!sets.empty()) {
        run.arrived = true;
        // The server had the bytes; a serial line then takes 18.75 ms to carry them.
        const auto onClock = sets.back().cameAt + microseconds(18750);
        run.offMs = duration<double, std::milli>(onClock - namedSecond(sets.back().message)).count();
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string cli = QUORLANE_CLI_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cli") == 0) cli = argv[i + 1];
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench_flood." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("program: %s\nload average before: %.2f\n", cli.c_str(), load[0]);
    std::printf("%-28s %6s %8s %5s %10s %10s %10s  %s\n", "server", "exit", "arrived", "msgs", "off (ms)", "wall (ms)",
                "peak (MiB)", "last error");
    struct Kind {
        const char* name;
        LineServer::Options options;
    };
    const Kind kinds[] = {
        {"rfc2217 flood", {.rfc2217 = true, .flood = true}},
        {"tcp flood", {.rfc2217 = false, .flood = true}},
        {"rfc2217 960 B/s (a line)", {.rfc2217 = true, .flood = true, .floodRate = 960}},
        {"tcp 960 B/s (a line)", {.rfc2217 = false, .flood = true, .floodRate = 960}},
        {"rfc2217 quiet", {.rfc2217 = true}},
    };
    for (const Kind& kind : kinds) {
        for (int i = 0; i < runs; ++i) {
            LineServer server(kind.options);
            const Run run = syncOnce(cli, server, dir);
            char off[32] = "-";
            if (run.arrived) std::snprintf(off, sizeof off, "%+.1f", run.offMs);
            std::printf("%-28s %6d %8s %5zu %10s %10.0f %10.1f  %s\n", kind.name, run.status, run.arrived ? "yes" : "no",
                        run.messages, off, run.wallMs, run.peakKiB / 1024.0, run.lastError.substr(0, 100).c_str());
            std::fflush(stdout);
        }
    }
    ::getloadavg(load, 3);
    std::printf("load average after: %.2f\n", load[0]);
    std::filesystem::remove_all(dir);
    return 0;
}
