// Which settings file the command line uses and what it says when that file
// cannot be read or written; the permission cases run the real program as an
// unprivileged user, also when the suite runs as root.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli.h"
#include "cli_as_user.h"
#include "cli_in_process.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::CliRun;
using test::TempSettings;

const std::string kHint = kOtherSettingsFileHint;
const std::string kParis = "[City]\nName=Paris\n[Paris]\nAttr=+010010100\nRule=14002010040090200\n";

CliRun run(const SettingsPlaces& places, const std::vector<std::string>& args) {
    return test::runCliInProcess(places, args, test::march2007Clock());
}

std::string lastLine(const std::string& text) {
    const std::size_t end = text.size() - (text.empty() || text.back() != '\n' ? 0 : 1);
    return text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
}

TEST(CliSettings, HelpEndsWithTheFileInUse) {
    TempSettings dir;
    const SettingsPlaces places{dir.dir() / "bin", dir.dir() / "config" / "quorlane" / "Setting.ini"};
    fs::create_directory(places.programDir);

    EXPECT_EQ(lastLine(run(places, {"--help"}).out),
              "Settings file in use: " + places.perUserFile.string() + " (not created yet)");
    std::ofstream(places.programDir / "Setting.ini") << kParis;
    EXPECT_EQ(lastLine(run(places, {"help"}).out),
              "Settings file in use: " + (places.programDir / "Setting.ini").string() + " (UTF-8)");
    const std::string named = (dir.dir() / "named.ini").string();
    EXPECT_EQ(lastLine(run(places, {"--settings", named, "--help"}).out),
              "Settings file in use: " + named + " (not created yet)");
    EXPECT_EQ(lastLine(run(places, {"-h", "--settings", named}).out),
              "Settings file in use: " + named + " (not created yet)");
    EXPECT_FALSE(fs::exists(dir.dir() / "config"));
}

TEST(CliSettings, PerUserFileIsMadeByTheFirstChangeOnly) {
    TempSettings dir;
    const SettingsPlaces places{dir.dir() / "bin", dir.dir() / "config" / "quorlane" / "Setting.ini"};
    for (const char* reader : {"cities", "display", "messages"}) EXPECT_EQ(run(places, {reader}).status, kExitOk) << reader;
    EXPECT_FALSE(fs::exists(dir.dir() / "config"));

    const CliRun zone = run(places, {"zone", "Paris", "Europe/Paris"});
    ASSERT_EQ(zone.status, kExitOk) << zone.err;
    EXPECT_TRUE(fs::is_regular_file(places.perUserFile));
    EXPECT_EQ(run(places, {"cities"}).out.substr(0, 6), "Paris\t");
}

TEST(CliSettings, WithoutAHomeFolderSaysHowToNameAFile) {
    TempSettings dir;
    const SettingsPlaces places{dir.dir() / "bin", {}};
    const test::CliRun cities = run(places, {"cities"});
    EXPECT_EQ(cities.status, kExitUsage);
    EXPECT_EQ(cities.err, "quorlane-cli: There is no home folder for the per-user settings file (HOME is not set, or not "
                          "a whole path).\n" + kHint + "\n");
    EXPECT_EQ(lastLine(run(places, {"--help"}).out),
              "Settings file in use: none (no home folder; name one with --settings FILE)");
    const std::string named = (dir.dir() / "named.ini").string();
    std::ofstream(named) << kParis;
    EXPECT_EQ(run(places, {"--settings", named, "zone", "Rome", "Europe/Rome"}).status, kExitOk);
}

// 400 cities taken from time zones, each out of date (Attr and year entries).
std::string zoneCities(int count) {
    // The zones of this machine's database, as its zone.tab lists them.
    std::vector<std::string> zones;
    std::ifstream table("/usr/share/zoneinfo/zone.tab");
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string country, place, name;
        fields >> country >> place >> name;
        if (name.starts_with("Europe/") || name.starts_with("America/") || name.starts_with("Asia/")) zones.push_back(name);
    }
    std::string names, sections;
    for (int i = 0; i < count; ++i) {
        const std::string city = "Zone" + std::to_string(i);
        names += (i ? "," : "") + city;
        sections += "\r\n[" + city + "]\r\nAttr=+130000000\r\nRule=00000000000000000\r\nZone=" +
                    zones[std::size_t(i) % zones.size()] + "\r\n";
    }
    return "[City]\r\nName=" + names + "\r\nDisplay=\r\n" + sections;
}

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

// How often the file was replaced (renamed into place) since `watch` began.
int replacements(int watch, const std::string& name) {
    int count = 0;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0) return count;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && name == event->name) ++count;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

TEST(CliSettings, CheckTakeWritesOnceAndAZoneCommandMeanwhileSucceeds) {
    TempSettings dir(zoneCities(400));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.dir().c_str(), IN_MOVED_TO), 0);
    const int taken = exitStatus(startCli(dir.path(), {"check", "--take"}));
    EXPECT_TRUE(taken == kExitOk || taken == 1) << taken;
    EXPECT_EQ(replacements(watch, "Setting.ini"), 1);
    ::close(watch);

    // Again, with a zone command started while check --take holds the lock.
    dir.write(zoneCities(400));
    const fs::path lock = fs::path(dir.path()).concat(".lock");
    const pid_t taking = startCli(dir.path(), {"check", "--take"});
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(lock) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const bool meanwhile = fs::exists(lock);
    const int zone = exitStatus(startCli(dir.path(), {"zone", "Extra", "Europe/Paris"}));
    const int take = exitStatus(taking);
    std::printf("the zone command %s while check --take held the lock\n", meanwhile ? "started" : "did not start");
    EXPECT_EQ(zone, kExitOk);
    EXPECT_TRUE(take == kExitOk || take == 1) << take;
    // Both are in the file: nothing is left to take, and Extra is listed.
    const auto output = [&](const std::string& command) {
        std::string text;
        FILE* pipe = ::popen((std::string(QUORLANE_CLI_PATH) + " --settings '" + dir.path().string() + "' " + command +
                              " 2>/dev/null").c_str(),
                             "r");
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        if (pipe) ::pclose(pipe);
        return text;
    };
    const std::string again = output("check --take");
    EXPECT_EQ(again.find("Took"), std::string::npos) << again;
    EXPECT_NE(output("cities").find("Extra\t+010010100"), std::string::npos);
}

// As nobody: a file it may read but not write, in a folder it may not write.
TEST(CliSettingsUnprivileged, ReadOnlyFileFailsNamingPathAndRemedy) {
    TempSettings work(kParis);
    fs::permissions(work.path(), fs::perms(0444));
    const CliRun cities = test::runCliUnprivileged(work, "--settings Setting.ini cities");
    EXPECT_EQ(cities.status, kExitOk) << cities.err;

    const CliRun apply = test::runCliUnprivileged(work, "--settings Setting.ini apply-rule Paris");
    EXPECT_EQ(apply.status, kExitUsage);
    EXPECT_EQ(apply.err, "quorlane-cli: " + work.path().string() + ": Permission denied\n" + kHint + "\n");
    EXPECT_EQ(work.read(), kParis);
}

TEST(CliSettingsUnprivileged, UnreadableFileIsNeverUsed) {
    TempSettings work(kParis);
    fs::permissions(work.path(), fs::perms::none);
    const CliRun run = test::runCliUnprivileged(work, "--settings Setting.ini zone Rome Europe/Rome");
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err, "quorlane-cli: " + work.path().string() + ": cannot be read (Permission denied)\n" + kHint + "\n");
    fs::permissions(work.path(), fs::perms(0644));
    EXPECT_EQ(work.read(), kParis);
}

TEST(CliSettingsUnprivileged, PerUserFolderThatCannotBeMadeIsNamed) {
    TempSettings work;
    const fs::path config = work.dir() / "locked";
    fs::create_directory(config);
    fs::permissions(config, fs::perms(0555));
    const CliRun run =
        test::runCliUnprivileged(work, "zone Paris Europe/Paris", "XDG_CONFIG_HOME='" + config.string() + "'");
    EXPECT_EQ(run.status, kExitUsage);
    const fs::path file = config / "quorlane" / "Setting.ini";
    EXPECT_EQ(run.err, "quorlane-cli: " + file.string() + ": cannot create the folder " + (config / "quorlane").string() +
                           " (Permission denied)\n" + kHint + "\n");
    EXPECT_NE(test::runCliUnprivileged(work, "--help", "XDG_CONFIG_HOME='" + config.string() + "'").out.find(file.string()),
              std::string::npos);
}

TEST(CliSettingsUnprivileged, PerUserFileIsMadeInTheUsersFolder) {
    TempSettings work;
    const fs::path home = work.dir() / "home";
    fs::create_directory(home);
    ASSERT_TRUE(test::giveToUnprivileged(home));
    const CliRun run =
        test::runCliUnprivileged(work, "zone Paris Europe/Paris", "HOME='" + home.string() + "' XDG_CONFIG_HOME=");
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_TRUE(fs::is_regular_file(home / ".config" / "quorlane" / "Setting.ini"));
}

}  // namespace
}  // namespace quorlane
