// The whole `quorlane-cli messages` command, as a timer job runs it: a file
// of one displayed city, and one of 1,000 cities with 99 displayed (990
// city-year messages). A command checks the file once, not at every read, and
// indexes only the cities it reads, so the large file costs little more than
// the small one.
//
// And `check --take` over 400 cities taken from time zones, every one of them
// out of date: all their keys are written in one rewrite of the file. While it
// runs (holding the lock), a `zone` command is started: it waits for the lock
// and succeeds.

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
#include <sstream>
#include <string>
#include <thread>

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

// Starts quorlane-cli --settings FILE ARGS..., its output thrown away.
pid_t startCli(const fs::path& settings, std::vector<std::string> args) {
    std::vector<std::string> words{QUORLANE_CLI_PATH, "--settings", settings.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int exitStatus(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runMessages(const fs::path& settings) { return exitStatus(startCli(settings, {"messages"})); }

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

// 400 cities, each following a zone of this machine's database, each with an
// Attr and year entries that differ from the zone: check --take writes 4,400 keys.
std::string zoneCities(int count) {
    // The zones of this machine's database, as its zone.tab lists them.
    std::vector<std::string> zones;
    std::ifstream table("/usr/share/zoneinfo/zone.tab");
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string country, place, name;
        fields >> country >> place >> name;
        if (true) zones.push_back(name);
    }
    std::string names, sections;
    for (int i = 0; i < count; ++i) {
        const std::string city = "Zone" + std::to_string(i);
        names += (i ? "," : "") + city;
        sections += "\r\n[" + city + "]\r\nAttr=+000000000\r\nRule=00000000000000000\r\nZone=" +
                    zones[std::size_t(i) % zones.size()] + "\r\n";
    }
    return "[City]\r\nName=" + names + "\r\nDisplay=\r\n" + sections;
}

void BM_CheckTakeOver400ZoneCities(benchmark::State& state) {
    Files files;
    const fs::path file = files.dir / "zones.ini";
    const std::string before = zoneCities(400);
    std::vector<double> check, take;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            std::ofstream(file, std::ios::binary) << before;
            auto start = std::chrono::steady_clock::now();
            if (exitStatus(startCli(file, {"check"})) != 1) state.SkipWithError("check found nothing to take");
            check.push_back(msSince(start));
            start = std::chrono::steady_clock::now();
            const int status = exitStatus(startCli(file, {"check", "--take"}));
            take.push_back(msSince(start));
            if (status != 0 && status != 1) state.SkipWithError("check --take failed");
        }
    }
    state.counters["check_ms"] = median(check);
    state.counters["check_take_ms"] = median(take);

    // A zone command started while check --take holds the lock.
    std::ofstream(file, std::ios::binary) << before;
    const fs::path lock = fs::path(file).concat(".lock");
    const pid_t taking = startCli(file, {"check", "--take"});
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(lock) && msSince(start) < 5000) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const bool meanwhile = fs::exists(lock);
    const auto zoneStart = std::chrono::steady_clock::now();
    const int zoneStatus = exitStatus(startCli(file, {"zone", "Extra", "Europe/Paris"}));
    const double zoneMs = msSince(zoneStart);
    const int takeStatus = exitStatus(taking);
    state.counters["zone_meanwhile_ok"] = meanwhile && zoneStatus == 0 && (takeStatus == 0 || takeStatus == 1);
    state.counters["zone_meanwhile_ms"] = zoneMs;
}
BENCHMARK(BM_CheckTakeOver400ZoneCities)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
