// The whole `quorlane-cli messages` command, as a timer job runs it: a file
// of one displayed city, and one of 1,000 cities with 99 displayed (990
// city-year messages). A command checks the file once, not at every read, and
// indexes only the cities it reads, so the large file costs little more than
// the small one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>
#include <fstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Files {
    Files() {
        std::string pattern = (fs::temp_directory_path() / "quorlane-bench-cli-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        write(dir / "one.ini", 1, 1);
        write(dir / "large.ini", 1000, 99);
    }
    ~Files() { fs::remove_all(dir); }

    static void write(const fs::path& path, int cities, int shown) {
        std::string names, display;
        for (int i = 0; i < cities; ++i) names += (i ? ",City" : "City") + std::to_string(i);
        for (int i = 0; i < shown; ++i) display += (i ? ",City" : "City") + std::to_string(i * 10);
        std::string bytes = "[City]\r\nName=" + names + "\r\nDisplay=" + display + "\r\n";
        for (int i = 0; i < cities; ++i) {
            bytes += "\r\n[City" + std::to_string(i) + "]\r\nAttr=+010010100\r\nRule=14002010040090200\r\n";
            for (int year = 2020; year < 2040; ++year) bytes += std::to_string(year) + "=0329020010250300\r\n";
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }
    fs::path dir;
};

int runMessages(const fs::path& settings) {
    std::string program = QUORLANE_CLI_PATH, option = "--settings", file = settings.string(), command = "messages";
    char* argv[] = {program.data(), option.data(), file.data(), command.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the two commands in turn, so both see the same load, and reports the
// median wall time of each and their ratio.
void BM_CliMessagesRatio(benchmark::State& state) {
    Files files;
    std::vector<double> one, large;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            auto start = std::chrono::steady_clock::now();
            if (runMessages(files.dir / "one.ini") != 0) state.SkipWithError("quorlane-cli messages failed");
            one.push_back(msSince(start));
            start = std::chrono::steady_clock::now();
            if (runMessages(files.dir / "large.ini") != 0) state.SkipWithError("quorlane-cli messages failed");
            large.push_back(msSince(start));
        }
    }
    state.counters["one_city_ms"] = median(one);
    state.counters["99_of_1000_ms"] = median(large);
    state.counters["ratio"] = median(large) / median(one);
}
BENCHMARK(BM_CliMessagesRatio)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
