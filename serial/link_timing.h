#pragma once
// The link's tuning keys ([Send] Repeat, Delay, CharDelay), held within bounds,
// and the longest a message or a Send can take with them. Anyone can edit the
// settings file: a value beyond the bounds must not freeze the program for
// weeks, nor wrap around into no wait at all.

#include <cstddef>
#include <string>

namespace quorlane {

class Profile;

inline constexpr int kMaxRepeat = 255;      // retries: the low 8 bits of the value
inline constexpr int kMaxDelayMs = 60000;   // the wait for the first reply byte
inline constexpr int kMaxCharDelayMs = 5000;  // the pause after each read
inline constexpr int kDefaultDelayMs = 500;
inline constexpr int kDefaultCharDelayMs = 50;

// The value as the link uses it: Repeat negative counts as 0, otherwise only
// its low 8 bits count (256 is 0, 257 is 1); Delay and CharDelay are taken at
// the nearest bound.
int boundedRepeat(int value);
int boundedDelayMs(int value);
int boundedCharDelayMs(int value);

// Read from [Send] with their defaults (0, 500, 50), bounded.
int readRepeat(const Profile& profile);
int readDelayMs(const Profile& profile);
int readCharDelayMs(const Profile& profile);

struct LinkTiming {
    int repeat = 0;
    int delayMs = kDefaultDelayMs;
    int charDelayMs = kDefaultCharDelayMs;
};
LinkTiming readLinkTiming(const Profile& profile);

// The longest wait for the first reply byte: Delay in steps of 10 ms, one
// step less (the first look is at once); 0 below 20 ms.
int firstByteWaitMs(int delayMs);

// How long `bytes` take on the line at `baud` (start, 8 data and stop bit).
long long lineTimeMs(std::size_t bytes, int baud);

// The longest one acknowledged message of `bytes` can take: every attempt
// unanswered up to its limits (a device that chatters without end), the last
// one acknowledged, then the answers still owed to the others awaited.
long long longestMessageMs(const LinkTiming& timing, std::size_t bytes, int baud);
// The longest a Send of `cities` can take: clear memory, then ten city-year
// messages per city.
long long longestSendMs(const LinkTiming& timing, std::size_t cities, int baud);

// "2.7 s", "45 min", "9.5 h", "394 days".
std::string formatDuration(long long ms);

// For the Options dialog: where the keys are set, their bounds, the values
// now in force and the longest a message and a Send of `cities` take with them.
std::string linkTimingNote(const LinkTiming& timing, int baud, std::size_t cities);

}  // namespace quorlane
