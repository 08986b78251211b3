// Reading one year entry from a Setting.ini of 1,000 cities with 12 year
// entries each (about 15,000 lines): from an unchanged file, and right after
// another program touched it, rewrote the same bytes, or changed one entry;
// and writing, one key at a time or 4,400 keys in one change.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "profile.h"

namespace {

namespace fs = std::filesystem;
using quorlane::Profile;

class SettingsFile {
public:
    SettingsFile() {
        std::string pattern = (fs::temp_directory_path() / "quorlane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        std::string names;
        for (int i = 0; i < 1000; ++i) names += (i ? ",City" : "City") + std::to_string(i);
        m_bytes = "[City]\r\nName=" + names + "\r\nDisplay=City1,City2\r\n";
        for (int i = 0; i < 1000; ++i) {
            m_bytes += "\r\n[City" + std::to_string(i) + "]\r\nAttr=+010010100\r\nRule=14002010040090200\r\n";
            for (int year = 2007; year < 2019; ++year) m_bytes += std::to_string(year) + "=0325010010280200\r\n";
        }
        rewrite();
    }
    ~SettingsFile() { fs::remove_all(m_dir); }

    fs::path path() const { return m_dir / "Setting.ini"; }
    void rewrite() const { std::ofstream(path(), std::ios::binary | std::ios::trunc) << m_bytes; }
    // Another program's edit: same size, one entry of the Display list changed.
    void edit() {
        const std::size_t pos = m_bytes.find("City2\r\n");
        m_bytes[pos + 4] = m_bytes[pos + 4] == '2' ? '3' : '2';
        rewrite();
    }
    void touch() const { fs::last_write_time(path(), fs::file_time_type::clock::now()); }
    std::size_t size() const { return m_bytes.size(); }

private:
    fs::path m_dir;
    std::string m_bytes;
};

void BM_ReadUnchanged(benchmark::State& state) {
    SettingsFile file;
    // Let the file's time stamp age past the window in which a change could go unseen.
    fs::last_write_time(file.path(), fs::file_time_type::clock::now() - std::chrono::seconds(10));
    Profile profile(file.path());
    for (auto _ : state) benchmark::DoNotOptimize(profile.GetProfileString("city737", "2015", "0101000001010000"));
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_ReadUnchanged);

// The same read inside a command's View: the file was reread when the command began.
void BM_ReadInView(benchmark::State& state) {
    SettingsFile file;
    Profile profile(file.path());
    Profile::View view(profile);
    for (auto _ : state) benchmark::DoNotOptimize(profile.GetProfileString("city737", "2015", "0101000001010000"));
}
BENCHMARK(BM_ReadInView);

// A name from a file written on Windows in code page 1252, decoded at each read.
void BM_ReadLegacyName(benchmark::State& state) {
    SettingsFile file;
    std::ofstream(file.path(), std::ios::binary | std::ios::app) << "\r\n[Z\xFCrich]\r\nAttr=+010010100\r\n"
                                                                 << "Note=Z\xFCrich am See\r\n";
    fs::last_write_time(file.path(), fs::file_time_type::clock::now() - std::chrono::seconds(10));
    Profile profile(file.path());
    if (profile.encoding().codePage != 1252) state.SkipWithError("not read as Windows-1252");
    for (auto _ : state) benchmark::DoNotOptimize(profile.GetProfileString("z\xC3\xBCrich", "Note"));
}
BENCHMARK(BM_ReadLegacyName);

void BM_ReadAfterTouch(benchmark::State& state) {
    SettingsFile file;
    Profile profile(file.path());
    for (auto _ : state) {
        state.PauseTiming();
        file.touch();
        state.ResumeTiming();
        benchmark::DoNotOptimize(profile.GetProfileString("city737", "2015", "0101000001010000"));
    }
}
BENCHMARK(BM_ReadAfterTouch)->Unit(benchmark::kMicrosecond);

void BM_ReadAfterSameRewrite(benchmark::State& state) {
    SettingsFile file;
    Profile profile(file.path());
    for (auto _ : state) {
        state.PauseTiming();
        file.rewrite();
        state.ResumeTiming();
        benchmark::DoNotOptimize(profile.GetProfileString("city737", "2015", "0101000001010000"));
    }
}
BENCHMARK(BM_ReadAfterSameRewrite)->Unit(benchmark::kMicrosecond);

void BM_ReadAfterEdit(benchmark::State& state) {
    SettingsFile file;
    Profile profile(file.path());
    for (auto _ : state) {
        state.PauseTiming();
        file.edit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(profile.GetProfileString("city737", "2015", "0101000001010000"));
    }
}
BENCHMARK(BM_ReadAfterEdit)->Unit(benchmark::kMicrosecond);

// One year entry written by this program (atomic replace with fsync), then read back.
void BM_WriteThenRead(benchmark::State& state) {
    SettingsFile file;
    Profile profile(file.path());
    int minute = 0;
    for (auto _ : state) {
        const std::string value = "03250100102802" + std::to_string(10 + minute++ % 50);
        if (!profile.WriteProfileString("City737", "2015", value)) state.SkipWithError("write failed");
        benchmark::DoNotOptimize(profile.GetProfileString("city737", "2015"));
    }
}
BENCHMARK(BM_WriteThenRead)->Unit(benchmark::kMillisecond);

// One change setting 400 cities' Attr and ten year entries each (4,400 keys),
// reading each back, then committing: one rewrite of the whole file.
void BM_ChangeOf4400Keys(benchmark::State& state) {
    SettingsFile file;
    Profile profile(file.path());
    int round = 0;
    for (auto _ : state) {
        const std::string minute = std::to_string(10 + round++ % 50);
        Profile::Change change(profile);
        for (int city = 0; city < 400; ++city) {
            const std::string name = "City" + std::to_string(city * 2);
            if (!profile.WriteProfileString(name, "Attr", "+0100101" + minute)) state.SkipWithError("write failed");
            for (int year = 2026; year < 2036; ++year) {
                if (!profile.WriteProfileString(name, std::to_string(year), "03250100102802" + minute))
                    state.SkipWithError("write failed");
            }
            benchmark::DoNotOptimize(profile.GetProfileString(name, "2030"));
        }
        if (!change.commit()) state.SkipWithError("commit failed");
    }
    state.counters["file_bytes"] = double(fs::file_size(file.path()));
}
BENCHMARK(BM_ChangeOf4400Keys)->Unit(benchmark::kMillisecond);

}  // namespace
