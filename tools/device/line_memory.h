#pragma once
// What the clocks on one line hold. Clocks sharing an RS-485 line each have
// a device number: a message with the header <IDnn> is for clock nn alone,
// and the time-set message, which has no header, is taken by all of them.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane {

// What one clock holds.
struct ClockMemory {
    // The city-year records Send loaded: slot -> year (two digits) -> the
    // message's fields after <Znn>.
    std::map<int, std::map<int, std::string>> cityYears;
    int format = 0;        // 1 (12 hour) or 2 (24 hour) as last set; 0 when never set
    std::string timeSet;   // the last time-set message taken, "" when none
    int clears = 0;        // clear-memory messages taken

    int cityYearCount() const;
};

class LineMemory {
public:
    // The clocks on the line by number; none means every number is a clock
    // (each appears when a message first names it).
    explicit LineMemory(std::vector<int> ids = {});

    // Whether a message with the header <IDnn> is for a clock on this line.
    bool hasDevice(int id) const;
    // Takes one message into the memory of the clocks it is for; returns
    // what became of it in words ("device 02 cleared its memory"), or "" for
    // a message no clock knows.
    std::string take(std::string_view message);

    // The clock numbered `id`, or null when there is none (yet).
    const ClockMemory* clock(int id) const;
    // The numbers of the clocks known, in ascending order.
    std::vector<int> ids() const;

private:
    ClockMemory* clockFor(int id);
    std::string holdings(int id) const;

    bool m_anyNumber;
    std::map<int, ClockMemory> m_clocks;
};

// "01, 02 and 05".
std::string deviceNumbers(const std::vector<int>& ids);

}  // namespace quorlane
