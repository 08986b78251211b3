// Building every city-year message of a full Display list (99 cities x 10
// years = 990 messages) from a Setting.ini, reading Attr, the year's entry and
// the current year's entry through the profile for each message, as Send does.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "city_record.h"
#include "city_list.h"
#include "device_settings.h"
#include "messages.h"
#include "profile.h"

namespace {

namespace fs = std::filesystem;
using namespace quorlane;

constexpr int kCities = 150;
constexpr int kDisplayed = 99;
constexpr int kCurrentYear = 2007;

class SettingsFile {
public:
    SettingsFile()
    {
        std::string pattern = (fs::temp_directory_path() / "quorlane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        std::string names, display;
        for (int i = 0; i < kCities; ++i)
            names += (i ? ",City" : "City") + std::to_string(i);
        for (int i = 0; i < kDisplayed; ++i)
            display += (i ? ",City" : "City") + std::to_string(kCities - 1 - i);
        std::string bytes = "[City]\r\nName=" + names + "\r\nDisplay=" + display + "\r\n";
        for (int i = 0; i < kCities; ++i) {
            bytes += "\r\n[City" + std::to_string(i) + "]\r\nAttr=" + (i % 2 ? "+010010100" : "-050010030") +
                     "\r\nRule=14002010040090200\r\n";
            // Some cities lack later years, so defaults are read too.
            for (int year = 2005; year < 2017 - i % 4; ++year)
                bytes += std::to_string(year) + (i % 3 ? "=0325010010280200\r\n" : "=1028020003250300\r\n");
        }
        std::ofstream(path(), std::ios::binary) << bytes;
    }
    ~SettingsFile() { fs::remove_all(m_dir); }
    fs::path path() const { return m_dir / "Setting.ini"; }

private:
    fs::path m_dir;
};

std::size_t buildAllMessages(const Profile& profile)
{
    std::size_t bytes = 0;
    const std::vector<std::string> display = displayNames(profile);
    const int deviceId = DeviceSettings::read(profile).id;
    int slot = 0;
    for (const std::string& name : display) {
        ++slot;
        for (int year = kCurrentYear; year < kCurrentYear + 10; ++year) {
            const std::string message = cityYearMessage(
                deviceId, slot, year, readCityAttr(profile, name), readYearEntry(profile, name, year),
                readYearEntry(profile, name, kCurrentYear));
            bytes += message.size();
        }
    }
    return bytes;
}

// A profile opened for the command: the first read parses the file.
void BM_AllCityYearMessages_FreshProfile(benchmark::State& state)
{
    const SettingsFile file;
    for (auto _ : state) {
        const Profile profile(file.path());
        benchmark::DoNotOptimize(buildAllMessages(profile));
    }
    state.counters["messages"] = kDisplayed * 10;
}
BENCHMARK(BM_AllCityYearMessages_FreshProfile)->Unit(benchmark::kMillisecond);

// The same profile used again with the file unchanged.
void BM_AllCityYearMessages_WarmProfile(benchmark::State& state)
{
    const SettingsFile file;
    const Profile profile(file.path());
    if (buildAllMessages(profile) != std::size_t(kDisplayed) * 10 * kCityYearLength)
        state.SkipWithError("unexpected message bytes");
    for (auto _ : state)
        benchmark::DoNotOptimize(buildAllMessages(profile));
    state.counters["messages"] = kDisplayed * 10;
}
BENCHMARK(BM_AllCityYearMessages_WarmProfile)->Unit(benchmark::kMillisecond);

}  // namespace
