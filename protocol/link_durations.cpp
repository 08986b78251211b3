/*
 * Turns the link's tuning keys into worst-case times and the texts that report them. lineTimeMs
 * gives a message's time on the line, longestMessageMs builds one message's worst case from it,
 * and longestSendMs scales that over a Send. formatDuration picks the unit, and the two notes
 * combine these for the Options dialog and the command line's help.
 */
#include "link_durations.h"

#include <charconv>
#include <chrono>

#include "city_record.h"
#include "key_help.h"
#include "messages.h"
#include "port.h"
#include "send_with_ack.h"

namespace quorlane {

// ceil rounds any fractional millisecond up, so 51.04 ms becomes 52; only the baud of default line
// settings is set here.
long long lineTimeMs(std::size_t bytes, int baud) {
    LineSettings line;
    line.baud = baud;
    return std::chrono::ceil<std::chrono::milliseconds>(lineTime(line, bytes)).count();
}

long long longestMessageMs(const LinkTiming& timing, std::size_t bytes, int baud) {
    // One attempt: the message on the line, the first-byte wait, reading until
    // the collect bound (whose last pause may start just before it), and the
    // 100 ms status display.
    const long long collect = kMaxCollectMs + timing.charDelayMs;
    const long long attempt = lineTimeMs(bytes, baud) + firstByteWaitMs(timing.delayMs) + collect + kStatusShowMs;
    // 1LL makes the product long long, so a large Repeat cannot overflow int.
    const long long attempts = (timing.repeat + 1LL) * attempt;
    // Without retries no answers are owed to earlier attempts, so the attempts are the whole
    // bound.
    if (timing.repeat == 0) return attempts;
    // After an acknowledged retry, the owed answers are awaited until Delay
    // past the time the attempts spanned, and the last of them read.
    const long long owed = timing.repeat * attempt + timing.delayMs + collect;
    // With Repeat 1 and an attempt of A ms: 2A for the attempts plus A + Delay + collect for the
    // owed answer, 3A + Delay + collect in all.
    return attempts + owed;
}

// The clear-memory message is paid once, and zero cities leave only it; the city count is widened
// to long long before the product.
long long longestSendMs(const LinkTiming& timing, std::size_t cities, int baud) {
    return longestMessageMs(timing, kClearMemoryLength, baud) +
           static_cast<long long>(cities) * kDstYears * longestMessageMs(timing, kCityYearLength, baud);
}

namespace {

// `value` with `decimals` digits after the point, always a point: the texts
// are English whatever the locale (printf would write "2,7" in German).
std::string fixedPoint(double value, int decimals) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

}  // namespace

std::string formatDuration(long long ms) {
    const double seconds = static_cast<double>(ms) / 1000.0;
    // 162000 ms is 162 s, past a minute, so 2.7 min, shown as "3 min"; 34200000 ms is 9.5 h, under
    // 48 h, so "9.5 h"; from 48 h on, whole days.
    if (seconds < 60) return fixedPoint(seconds, 1) + " s";
    if (seconds < 3600) return fixedPoint(seconds / 60, 0) + " min";
    if (seconds < 48 * 3600) return fixedPoint(seconds / 3600, 1) + " h";
    return fixedPoint(seconds / 86400, 0) + " days";
}

std::string linkTimingNote(const LinkTiming& timing, int baud, std::size_t cities) {
    const std::string shown = cities == 1 ? "the 1 shown city" : "the " + std::to_string(cities) + " shown cities";
    std::string bounds;
    for (const SettingKey* key : kLinkTimingKeys) bounds += (bounds.empty() ? "" : ", ") + boundsInUnits(*key);
    // Every key is reported under Repeat's section, and the per-message figure is for a city-year
    // message, the kind Send writes ten of per city.
    return "Link timing is set in Setting.ini, section [" + std::string(key::kRepeat.section) + "], not here:\n" +
           bounds + ";\nvalues outside are taken at the nearest bound. Now: Repeat " + std::to_string(timing.repeat) +
           ", Delay " + std::to_string(timing.delayMs) + " ms, CharDelay " + std::to_string(timing.charDelayMs) +
           " ms.\nA message takes at most " + formatDuration(longestMessageMs(timing, kCityYearLength, baud)) +
           ", a Send of " + shown + " at most " + formatDuration(longestSendMs(timing, cities, baud)) + ".";
}

std::string sendTimingHelp() {
    const LinkTiming defaults;
    const LinkTiming bounds{key::kRepeat.max, key::kDelay.max, key::kCharDelay.max};
    std::string keys;
    for (const SettingKey* key : kLinkTimingKeys) keys += keyHelpEntry(*key, 4, 11, 90);
    return "  Each message waits for the clock's acknowledgement as [" + std::string(key::kRepeat.section) +
           "] in the settings file says:\n" + keys +
           "  Values outside these bounds are taken at the nearest bound. A message takes at\n"
           "  most (Repeat + 1) x (its time on the line + Delay + CharDelay + 2.1 s), and after\n"
           "  an acknowledged retry up to as long again for the answers still owed to the\n"
           "  earlier attempts; a Send of n cities is 1 + 10 x n messages. A clock that answers\n"
           "  at once takes about 0.15 s a message. At the defaults and 9600 baud a Send of\n"
           "  99 cities takes at most " +
           formatDuration(longestSendMs(defaults, kMaxSlots, 9600)) +
           "; with every key at its bound a single\n  message can take " +
           formatDuration(longestMessageMs(bounds, kCityYearLength, 9600)) + ".\n";
}

}  // namespace quorlane
