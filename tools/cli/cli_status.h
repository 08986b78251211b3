#pragma once
// status: what each clock holds and how its upkeep goes, for people and for
// monitoring (a monitoring plugin's exit status and first line, JSON lines,
// Prometheus's text format).

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "load_state.h"

namespace quorlane {

// The monitoring plugins' states, which are also the command's exit status.
enum class Health { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };
// "OK", "WARNING", "CRITICAL", "UNKNOWN".
const char* healthName(Health health);
// The worse of two: CRITICAL, then UNKNOWN, then WARNING, then OK.
Health worseHealth(Health a, Health b);

// When a clock needs someone.
struct StatusThresholds {
    // No Sync for this long warns; none given: twice the clock's timed-sync
    // period, or two days when it has none.
    std::optional<std::chrono::minutes> syncWarning;
    int dstCriticalDays = 30;  // fewer days of DST dates held ahead is critical
};

// What status found for one clock.
struct ClockStatus {
    std::string name;      // the clock's name ("studio")
    std::string settings;  // its settings file
    std::string problem;   // why it could not be read (UNKNOWN), or empty
    LoadState load;
    HostClockState host;
    std::chrono::sys_seconds now{};
    std::chrono::minutes syncWarning{};
    std::optional<int> dstDays;      // days of DST dates the clock holds from today; none when not loaded
    int dstLastYear = 0;             // the last year it holds
    std::string tzdataNow;           // the time-zone data's version now
    std::string tzdataLoaded;        // ... and that of the last whole Send
    std::vector<std::string> why;    // what is not OK, in a few words each
    Health health = Health::Ok;

    std::optional<std::chrono::seconds> sendAge() const;
    std::optional<std::chrono::seconds> syncAge() const;
};

// Judges one clock from what was gathered (load, host, DST days, tz data) and
// the thresholds: fills `health` and `why`.
void judge(ClockStatus& status, int dstCriticalDays);

// The three forms of the report (cli_status_report.cpp).
// An age as the report says it: "45 s", "3 min", "5 h", "2 days".
std::string statusDuration(std::chrono::seconds d);

// The plugin's lines: "QUORLANE OK - 2 clocks loaded, synced 3 min ago | perfdata", then a line a fact.
void writePluginReport(std::ostream& out, const std::vector<ClockStatus>& clocks, int dstCriticalDays);
// One JSON object a clock, a line each.
void writeJsonReport(std::ostream& out, const std::vector<ClockStatus>& clocks);
// Prometheus's text exposition format: HELP and TYPE lines, one sample a clock and measure.
std::string prometheusReport(const std::vector<ClockStatus>& clocks);

}  // namespace quorlane
