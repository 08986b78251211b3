#pragma once
// Every key of the settings file outside the city records, in one table: its
// section and name, its type, the default each reader takes when it is
// missing, and the bounds its value is held to. The typed readers and writers
// below are how the rest of the program reaches these keys; a city's own
// section (Attr, Rule, Zone, the year entries) and the two city lists are
// reached through city_list.h.
//
// The readers' defaults differ on purpose, as the Windows program has them:
// with no [Send] ID the messages carry device number 00 while the Options
// dialog offers 1, and [Send] Baud goes to the port as the text it is.

#include <array>
#include <string>
#include <string_view>

#include "profile.h"

namespace quorlane {

enum class KeyType {
    Integer,    // signed decimal text
    Text,       // any text on one line
    CommaList,  // entries joined by ","
};

// One key. `section` and `name` in angle brackets stand for a family
// ("COM<n>" is COM1, COM2, ...; "<city>" is the city's own section).
struct SettingKey {
    std::string_view section;
    std::string_view name;
    KeyType type;
    int deviceDefault = 0;  // what start-up, Send, Sync and the format message read
    int dialogDefault = 0;  // what the Options dialog opens with
    int min = 0, max = 0;   // where min < max: the values that serve; readers hold
                            // the value within them, or refuse it (the device number)
    std::string_view meaning;

    constexpr bool bounded() const { return min < max; }
};

namespace key {
// clang-format off
//                                  section    name         type                dev.   dialog  min  max
inline constexpr SettingKey kCom       {"Send",    "Com",       KeyType::Integer,   1,     1,      0, 0,
                                        "serial port number; [Ports] COM<n> may name its device"};
inline constexpr SettingKey kBaud      {"Send",    "Baud",      KeyType::Integer,   9600,  9600,   0, 0,
                                        "line speed; goes to the port as the stored text"};
inline constexpr SettingKey kId        {"Send",    "ID",        KeyType::Integer,   0,     1,      0, 99,
                                        "device number, two digits on the wire"};
inline constexpr SettingKey kRepeat    {"Send",    "Repeat",    KeyType::Integer,   0,     0,      0, 255,
                                        "retries after the first transmission; only the low 8 bits count"};
inline constexpr SettingKey kDelay     {"Send",    "Delay",     KeyType::Integer,   500,   500,    0, 60000,
                                        "ms to wait for the first reply byte"};
inline constexpr SettingKey kCharDelay {"Send",    "CharDelay", KeyType::Integer,   50,    50,     0, 5000,
                                        "ms to pause after each read of the reply"};
inline constexpr SettingKey kAutoSync  {"Auto",    "AutoSync",  KeyType::Integer,   0,     0,      0, 0,
                                        "non-zero: sync the clock on a timer"};
inline constexpr SettingKey kPeriod    {"Auto",    "Period",    KeyType::Integer,   0,     0,      0, 70000,
                                        "minutes between timed syncs"};
inline constexpr SettingKey kFormat    {"Display", "Format",    KeyType::Integer,   0,     0,      0, 0,
                                        "the clock's display format: 0 = 12 hour, 1 = 24 hour"};
inline constexpr SettingKey kCodePage  {"File",    "CodePage",  KeyType::Integer,   0,     0,      0, 0,
                                        "Windows code page of a file that is not UTF-8; 0 = detect"};
inline constexpr SettingKey kPortDevice{"Ports",   "COM<n>",    KeyType::Text,      0,     0,      0, 0,
                                        "the device port <n> names instead of /dev/ttyS(n-1)"};
inline constexpr SettingKey kCityNames {"City",    "Name",      KeyType::CommaList, 0,     0,      0, 0,
                                        "every city, in the order added"};
inline constexpr SettingKey kDisplay   {"City",    "Display",   KeyType::CommaList, 0,     0,      0, 0,
                                        "the cities the clock shows, in slot order"};
inline constexpr SettingKey kAttr      {"<city>",  "Attr",      KeyType::Text,      0,     0,      0, 0,
                                        "time adjustment, DST flag and advance (10 characters)"};
inline constexpr SettingKey kRule      {"<city>",  "Rule",      KeyType::Text,      0,     0,      0, 0,
                                        "use-rules flag, start and end rule (17 digits)"};
inline constexpr SettingKey kZone      {"<city>",  "Zone",      KeyType::Text,      0,     0,      0, 0,
                                        "the time zone the city was taken from; empty for none"};
inline constexpr SettingKey kYear      {"<city>",  "<year>",    KeyType::Text,      0,     0,      0, 0,
                                        "DST start and end of that year (16 digits)"};
// clang-format on
}  // namespace key

inline constexpr std::array<const SettingKey*, 17> kAllSettingKeys = {
    &key::kCom,      &key::kBaud,     &key::kId,         &key::kRepeat,   &key::kDelay,    &key::kCharDelay,
    &key::kAutoSync, &key::kPeriod,   &key::kFormat,     &key::kCodePage, &key::kPortDevice,
    &key::kCityNames, &key::kDisplay, &key::kAttr,       &key::kRule,     &key::kZone,     &key::kYear};

// --- The device link: what a device command reads as it opens the port.
struct DeviceSettings {
    int com = key::kCom.deviceDefault;
    std::string baud = std::to_string(key::kBaud.deviceDefault);  // as stored: it goes to the port as text
    int id = key::kId.deviceDefault;

    // The port's settings text: the speed, no parity, 8 data bits, 1 stop bit.
    std::string lineSettings() const { return baud + ",N,8,1"; }
    bool idInRange() const { return id >= key::kId.min && id <= key::kId.max; }

    static DeviceSettings read(const Profile& profile);
};

// The link's tuning keys, held within their bounds: Repeat negative counts as
// 0, otherwise only its low 8 bits count (256 is 0, 257 is 1); Delay and
// CharDelay are taken at the nearest bound. No dialog writes them.
struct LinkTiming {
    int repeat = key::kRepeat.deviceDefault;
    int delayMs = key::kDelay.deviceDefault;
    int charDelayMs = key::kCharDelay.deviceDefault;

    static LinkTiming read(const Profile& profile);
};
inline constexpr int kMaxRepeat = key::kRepeat.max;
inline constexpr int kMaxDelayMs = key::kDelay.max;
inline constexpr int kMaxCharDelayMs = key::kCharDelay.max;
inline constexpr int kDefaultDelayMs = key::kDelay.deviceDefault;
inline constexpr int kDefaultCharDelayMs = key::kCharDelay.deviceDefault;
int boundedRepeat(int value);
int boundedDelayMs(int value);
int boundedCharDelayMs(int value);

// --- The Options dialog: what it opens with and what its OK stores.
struct OptionSettings {
    int format = key::kFormat.dialogDefault;
    int autoSync = key::kAutoSync.dialogDefault;
    int period = key::kPeriod.dialogDefault;  // minutes
    int com = key::kCom.dialogDefault;
    int baud = key::kBaud.dialogDefault;
    int id = key::kId.dialogDefault;

    static OptionSettings read(const Profile& profile);
    // AutoSync, Period, Com, Baud and ID, in that order, all or none. The
    // display format is stored only once the clock has taken it
    // (writeDisplayFormat).
    WriteResult write(Profile& profile) const;
};

// --- Timed sync, as start-up reads it: Period only when AutoSync is on.
struct AutoSyncSettings {
    bool on = false;
    int periodMinutes = 0;

    static AutoSyncSettings read(const Profile& profile);
};
inline constexpr int kMaxPeriodMinutes = key::kPeriod.max;

// --- The clock's display format (0 = 12 hour, 1 = 24 hour).
int readDisplayFormat(const Profile& profile);
WriteResult writeDisplayFormat(Profile& profile, int format);

// --- The device a port number names, where the settings name one.
std::string portDeviceKey(int com);  // "COM3"
// [Ports] COM<n>, or "" when the file names no device for the number.
std::string readPortDevice(const Profile& profile, int com);
WriteResult writePortDevice(Profile& profile, int com, std::string_view device);

// --- The code page stored for a file that is not UTF-8 (0: none stored).
int readStoredCodePage(const Profile& profile);
WriteResult writeStoredCodePage(Profile& profile, int codePage);

}  // namespace quorlane
