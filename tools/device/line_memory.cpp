/*
 * Keeps what each clock on one line holds, and turns each received message into a change of that
 * memory plus a sentence saying what happened. take() classifies the message with messageKind and
 * hands a time-set message to every clock already in the map. For the other kinds it reads the
 * device number from the header through message_layout and updates only that clock, found with
 * clockFor. With no ids given, a clock appears the first time its number is named, so the map
 * grows with the traffic; with ids, other numbers are refused and the map stays fixed.
 */
#include "line_memory.h"

#include <cstdio>

#include "device_emulator.h"
#include "message_layout.h"

namespace quorlane {

namespace {

std::string twoDigits(int n) {
    char text[8];
    // "%.2d" pads to at least two digits: 7 gives "07", while 123 stays "123".
    std::snprintf(text, sizeof text, "%.2d", n);
    return text;
}

}  // namespace

int ClockMemory::cityYearCount() const {
    int count = 0;
    for (const auto& [slot, years] : cityYears) count += int(years.size());
    return count;
}

std::string deviceNumbers(const std::vector<int>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i == 0 ? "" : i + 1 == ids.size() ? " and " : ", ") + twoDigits(ids[i]);
    return text;
}

LineMemory::LineMemory(std::vector<int> ids) : m_anyNumber(ids.empty()) {
    // operator[] creates an empty ClockMemory for each listed number, so ids() and clock() show
    // every configured clock before any message; a repeated number yields one entry.
    for (int id : ids) m_clocks[id];
}

bool LineMemory::hasDevice(int id) const { return m_anyNumber || m_clocks.count(id) != 0; }

const ClockMemory* LineMemory::clock(int id) const {
    const auto it = m_clocks.find(id);
    return it == m_clocks.end() ? nullptr : &it->second;
}

std::vector<int> LineMemory::ids() const {
    std::vector<int> numbers;
    for (const auto& [id, memory] : m_clocks) numbers.push_back(id);
    return numbers;
}

ClockMemory* LineMemory::clockFor(int id) {
    if (!hasDevice(id)) return nullptr;
    // On an any-number line this operator[] creates the clock when its number is first named;
    // listed clocks already exist.
    return &m_clocks[id];
}

std::string LineMemory::holdings(int id) const {
    // at() throws for a number not in the map, so this is called only after clockFor has found or
    // created the clock.
    const ClockMemory& memory = m_clocks.at(id);
    const int years = memory.cityYearCount();
    return "device " + twoDigits(id) + " holds " + std::to_string(memory.cityYears.size()) +
           (memory.cityYears.size() == 1 ? " slot, " : " slots, ") + std::to_string(years) +
           (years == 1 ? " city year" : " city years");
}

std::string LineMemory::take(std::string_view message) {
    const MessageKind kind = messageKind(message);
    if (kind == MessageKind::Unrecognised) return {};
    if (kind == MessageKind::TimeSet) {
        // Only clocks already in the map take the time, so on an any-number line a clock first
        // named later has an empty timeSet until the next time-set message.
        for (auto& [id, memory] : m_clocks) memory.timeSet = std::string(message);
        if (m_anyNumber) return "every clock on the line set its time";
        const std::vector<int> numbers = ids();
        return (numbers.size() == 1 ? "device " : "devices ") + deviceNumbers(numbers) + " set the time";
    }
    const int id = digitsValue(layout::kDevice.in(message));
    ClockMemory* memory = clockFor(id);
    if (!memory) return "no clock on this line is device " + twoDigits(id) + ": ignored";
    switch (kind) {
    case MessageKind::ClearMemory:
        memory->cityYears.clear();
        ++memory->clears;
        return "device " + twoDigits(id) + " cleared its memory";
    case MessageKind::CityYear:
        // Records are keyed by slot, then year, so a repeated slot and year replaces the earlier
        // record; the stored text runs from the year field to the end of the message.
        memory->cityYears[digitsValue(layout::city_year::kSlot.in(message))]
                         [digitsValue(layout::city_year::kYear.in(message))] =
            std::string(message.substr(layout::city_year::kYear.at));
        return holdings(id);
    case MessageKind::Format: {
        const char format = message[layout::format_set::kFormat.at];
        // Any other format character leaves the stored format as it was, 0 if never set.
        if (format != '1' && format != '2') return "device " + twoDigits(id) + " keeps its format";
        memory->format = format - '0';
        return "device " + twoDigits(id) + " shows the " + (memory->format == 1 ? "12" : "24") + " hour format";
    }
    default: return {};
    }
}

}  // namespace quorlane
