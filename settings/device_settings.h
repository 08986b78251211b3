#pragma once
// Every key of the settings file outside the city records, in one table: its
// section and name, the default each reader takes when it is missing, the
// bounds its value is held to, and what the help texts say of it. The typed readers and writers
// below are how the rest of the program reaches these keys; a city's own
// section (Attr, Rule, Zone, the year entries) and the two city lists are
// reached through city_list.h.
//
// The readers' defaults differ on purpose, as the Windows program has them:
// with no [Send] ID the messages carry device number 00 while the Options
// dialog offers 1, and [Send] Baud goes to the port as the text it is.

#include <string>
#include <string_view>

#include "profile.h"

namespace quorlane {

// How a reader holds a stored value to the row's bounds.
enum class Hold {
    AsStored,  // read as stored; the bounds are what the dialog accepts and the timer uses
    Nearest,   // taken at the nearest bound
    LowBits,   // negative counts as min; above max only the low bits count (max is 2^n - 1)
    Refuse,    // read as stored; a value outside is refused by the command that needs it
};

// One key. `section` and `name` in angle brackets stand for a family
// ("COM<n>" is COM1, COM2, ...; "<city>" is the city's own section). Keys
// with a number have defaults and bounds; `unit` and `meaning` are what the
// help texts and the README's tables say of them.
struct SettingKey {
    std::string_view section;
    std::string_view name;
    int deviceDefault = 0;  // what start-up, Send, Sync and the format message read
    int dialogDefault = 0;  // what the Options dialog opens with
    int min = 0, max = 0;   // where min < max: the values that serve
    Hold hold = Hold::AsStored;
    std::string_view unit;  // "ms", "retries", or empty
    std::string_view meaning;

    // `value` held as this key's readers hold it.
    constexpr int held(int value) const {
        switch (hold) {
            case Hold::Nearest: return value < min ? min : value > max ? max : value;
            case Hold::LowBits: return value < min ? min : value & max;
            case Hold::AsStored:
            case Hold::Refuse: break;
        }
        return value;
    }
    constexpr bool allows(int value) const { return value >= min && value <= max; }
};

namespace key {
// clang-format off
//                                  section    name         dev.   dialog  min  max    hold            unit
inline constexpr SettingKey kCom       {"Send",    "Com",       1,     1,      0, 0,      Hold::AsStored, "",
                                        "serial port number; [Ports] COM<n> may name its device"};
inline constexpr SettingKey kBaud      {"Send",    "Baud",      9600,  9600,   0, 0,      Hold::AsStored, "",
                                        "line speed; goes to the port as the stored text"};
inline constexpr SettingKey kId        {"Send",    "ID",        0,     1,      0, 99,     Hold::Refuse,   "",
                                        "device number, two digits on the wire"};
inline constexpr SettingKey kRepeat    {"Send",    "Repeat",    0,     0,      0, 255,    Hold::LowBits,  "retries",
                                        "retries after the first transmission"};
inline constexpr SettingKey kDelay     {"Send",    "Delay",     500,   500,    0, 60000,  Hold::Nearest,  "ms",
                                        "ms to wait for the first reply byte"};
inline constexpr SettingKey kCharDelay {"Send",    "CharDelay", 50,    50,     0, 5000,   Hold::Nearest,  "ms",
                                        "ms to pause after each read of the reply"};
inline constexpr SettingKey kAutoSync  {"Auto",    "AutoSync",  0,     0,      0, 0,      Hold::AsStored, "",
                                        "non-zero: sync the clock on a timer"};
inline constexpr SettingKey kPeriod    {"Auto",    "Period",    0,     0,      0, 70000,  Hold::AsStored, "minutes",
                                        "minutes between timed syncs"};
inline constexpr SettingKey kFormat    {"Display", "Format",    0,     0,      0, 0,      Hold::AsStored, "",
                                        "the clock's display format: 0 = 12 hour, 1 = 24 hour"};
inline constexpr SettingKey kCodePage  {"File",    "CodePage",  0,     0,      0, 0,      Hold::AsStored, "",
                                        "Windows code page of a file that is not UTF-8; 0 = detect"};
inline constexpr SettingKey kPortDevice{"Ports",   "COM<n>",    0,     0,      0, 0,      Hold::AsStored, "",
                                        "the device port <n> names instead of /dev/ttyS(n-1)"};
inline constexpr SettingKey kCityNames {"City",    "Name",      0,     0,      0, 0,      Hold::AsStored, "",
                                        "every city, in the order added, joined by \",\""};
inline constexpr SettingKey kDisplay   {"City",    "Display",   0,     0,      0, 0,      Hold::AsStored, "",
                                        "the cities the clock shows, in slot order, joined by \",\""};
inline constexpr SettingKey kAttr      {"<city>",  "Attr",      0,     0,      0, 0,      Hold::AsStored, "",
                                        "time adjustment, DST flag and advance (10 characters)"};
inline constexpr SettingKey kRule      {"<city>",  "Rule",      0,     0,      0, 0,      Hold::AsStored, "",
                                        "use-rules flag, start and end rule (17 digits)"};
inline constexpr SettingKey kZone      {"<city>",  "Zone",      0,     0,      0, 0,      Hold::AsStored, "",
                                        "the time zone the city was taken from; empty for none"};
inline constexpr SettingKey kYear      {"<city>",  "<year>",    0,     0,      0, 0,      Hold::AsStored, "",
                                        "DST start and end of that year (16 digits)"};
// clang-format on
}  // namespace key

// Which of a key's defaults a read falls back on.
enum class Reader { Device, Dialog };

// A number key as its readers take it: the row's default when the file has
// none, held to the row's bounds.
int readKey(const Profile& profile, const SettingKey& key, Reader reader = Reader::Device);
WriteResult writeKey(Profile& profile, const SettingKey& key, int value);

// --- The device link: what a device command reads as it opens the port.
struct DeviceSettings {
    int com = key::kCom.deviceDefault;
    std::string baud = std::to_string(key::kBaud.deviceDefault);  // as stored: it goes to the port as text
    int id = key::kId.deviceDefault;

    // The port's settings text: the speed, no parity, 8 data bits, 1 stop bit.
    std::string lineSettings() const { return baud + ",N,8,1"; }
    bool idInRange() const { return key::kId.allows(id); }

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
// Those keys, in the order the help texts give them.
inline constexpr const SettingKey* kLinkTimingKeys[] = {&key::kRepeat, &key::kDelay, &key::kCharDelay};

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
