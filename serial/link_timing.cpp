/*
 * Clamps the three [Send] keys into their bounds and derives worst-case durations from them: a
 * message's time on the line at a baud rate, the first-byte wait, one message with all its
 * retries, and a whole Send of many cities. formatDuration and linkTimingNote turn those numbers
 * into the text the Options dialog shows.
 */
#include "link_timing.h"

#include <algorithm>
#include <cstdio>

#include "profile.h"
#include "send_with_ack.h"

namespace quorlane {

namespace {

constexpr std::size_t kClearMemoryBytes = 12;
constexpr std::size_t kCityYearBytes = 49;
// At 10 bits per byte, 9600 baud carries 960 bytes a second.
constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

}  // namespace

// Masking keeps the low 8 bits, so 300 becomes 44 rather than 255.
int boundedRepeat(int value) { return value < 0 ? 0 : value & kMaxRepeat; }
int boundedDelayMs(int value) { return std::clamp(value, 0, kMaxDelayMs); }
int boundedCharDelayMs(int value) { return std::clamp(value, 0, kMaxCharDelayMs); }

int readRepeat(const Profile& profile) { return boundedRepeat(profile.GetProfileInt("Send", "Repeat", 0)); }
int readDelayMs(const Profile& profile) {
    return boundedDelayMs(profile.GetProfileInt("Send", "Delay", kDefaultDelayMs));
}
int readCharDelayMs(const Profile& profile) {
    return boundedCharDelayMs(profile.GetProfileInt("Send", "CharDelay", kDefaultCharDelayMs));
}

LinkTiming readLinkTiming(const Profile& profile) {
    return {readRepeat(profile), readDelayMs(profile), readCharDelayMs(profile)};
}

// Rounds Delay down to 10 ms steps and drops one step: 500 gives (50-1)*10 = 490, 15 gives
// (1-1)*10 = 0, and 0 gives -10, raised to 0.
int firstByteWaitMs(int delayMs) { return std::max(0, (boundedDelayMs(delayMs) / 10 - 1) * 10); }

long long lineTimeMs(std::size_t bytes, int baud) {
    // A zero or negative baud counts as no line time rather than dividing by zero.
    if (baud <= 0) return 0;
    const long long bits = static_cast<long long>(bytes) * kBitsPerByte * 1000;
    // Ceiling division: 49 bytes at 9600 baud are 490000 bit-milliseconds, 51.04 ms, reported as
    // 52.
    return (bits + baud - 1) / baud;
}

long long longestMessageMs(const LinkTiming& timing, std::size_t bytes, int baud) {
    // One attempt: the message on the line, the first-byte wait, reading until
    // the collect bound (whose last pause may start just before it), and the
    // 100 ms status display.
    const long long collect = kMaxCollectMs + timing.charDelayMs;
    const long long attempt = lineTimeMs(bytes, baud) + firstByteWaitMs(timing.delayMs) + collect + kStatusShowMs;
    // The 1LL keeps the product in long long; with Repeat 255 all 256 attempts are counted.
    const long long attempts = (timing.repeat + 1LL) * attempt;
    if (timing.repeat == 0) return attempts;
    // After an acknowledged retry, the owed answers are awaited until Delay
    // past the time the attempts spanned, and the last of them read.
    const long long owed = timing.repeat * attempt + timing.delayMs + collect;
    return attempts + owed;
}

long long longestSendMs(const LinkTiming& timing, std::size_t cities, int baud) {
    return longestMessageMs(timing, kClearMemoryBytes, baud) +
           static_cast<long long>(cities) * 10 * longestMessageMs(timing, kCityYearBytes, baud);
}

std::string formatDuration(long long ms) {
    char text[32];
    const double seconds = static_cast<double>(ms) / 1000.0;
    // Under a minute keeps one decimal, minutes are whole, and hours run up to 48, so 172800000 ms
    // and beyond are shown in whole days.
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    else if (seconds < 3600)
        std::snprintf(text, sizeof text, "%.0f min", seconds / 60);
    else if (seconds < 48 * 3600)
        std::snprintf(text, sizeof text, "%.1f h", seconds / 3600);
    else
        std::snprintf(text, sizeof text, "%.0f days", seconds / 86400);
    return text;
}

std::string linkTimingNote(const LinkTiming& timing, int baud, std::size_t cities) {
    // The singular wording is used only for exactly one city; zero reads "the 0 shown cities".
    const std::string shown = cities == 1 ? "the 1 shown city" : "the " + std::to_string(cities) + " shown cities";
    return "Link timing is set in Setting.ini, section [Send], not here:\n"
           "Repeat 0 to 255 retries, Delay 0 to 60000 ms, CharDelay 0 to 5000 ms;\n"
           "values outside are taken at the nearest bound. Now: Repeat " + std::to_string(timing.repeat) +
           ", Delay " + std::to_string(timing.delayMs) + " ms, CharDelay " + std::to_string(timing.charDelayMs) +
           " ms.\nA message takes at most " + formatDuration(longestMessageMs(timing, kCityYearBytes, baud)) +
           ", a Send of " + shown + " at most " + formatDuration(longestSendMs(timing, cities, baud)) + ".";
}

}  // namespace quorlane
