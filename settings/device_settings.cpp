/*
 * Typed readers and writers over the key table: each number key goes through readKey or writeKey,
 * which take the section, name, default and bounds from its SettingKey row, while Baud and the
 * port devices are read as text. OptionSettings::write groups its five writes in one inOneChange
 * call; every other writer stores one key.
 */
#include "device_settings.h"

namespace quorlane {

int readKey(const Profile& profile, const SettingKey& key, Reader reader) {
    // Device and Dialog readers fall back on different defaults: with no [Send] ID, a Device read
    // gives 0 and a Dialog read gives 1.
    const int fallback = reader == Reader::Device ? key.deviceDefault : key.dialogDefault;
    // The stored value or the fallback is then held to the row: Repeat 257 reads as 257 & 255 = 1,
    // and Delay 70000 reads as 60000.
    return key.held(profile.GetProfileInt(key.section, key.name, fallback));
}

WriteResult writeKey(Profile& profile, const SettingKey& key, int value) {
    return profile.WriteProfileInt(key.section, key.name, value);
}

DeviceSettings DeviceSettings::read(const Profile& profile) {
    DeviceSettings s;
    s.com = readKey(profile, key::kCom);
    // Baud stays as the stored text, and "9600" when missing, so it reaches lineSettings
    // unchanged.
    s.baud = profile.GetProfileString(key::kBaud.section, key::kBaud.name, std::to_string(key::kBaud.deviceDefault));
    s.id = readKey(profile, key::kId);
    return s;
}

LinkTiming LinkTiming::read(const Profile& profile) {
    return {readKey(profile, key::kRepeat), readKey(profile, key::kDelay),
            readKey(profile, key::kCharDelay)};
}

OptionSettings OptionSettings::read(const Profile& profile) {
    OptionSettings s;
    s.format = readKey(profile, key::kFormat, Reader::Dialog);
    s.autoSync = readKey(profile, key::kAutoSync, Reader::Dialog);
    s.period = readKey(profile, key::kPeriod, Reader::Dialog);
    s.com = readKey(profile, key::kCom, Reader::Dialog);
    s.baud = readKey(profile, key::kBaud, Reader::Dialog);
    s.id = readKey(profile, key::kId, Reader::Dialog);
    return s;
}

WriteResult OptionSettings::write(Profile& profile) const {
    return inOneChange(profile, [&] {
        const std::pair<const SettingKey*, int> values[] = {
            {&key::kAutoSync, autoSync}, {&key::kPeriod, period}, {&key::kCom, com}, {&key::kBaud, baud}, {&key::kId, id}};
        // The first write that fails ends the loop, and its result is what inOneChange is given.
        for (const auto& [key, value] : values) {
            if (WriteResult result = writeKey(profile, *key, value); !result) return result;
        }
        return WriteResult{};
    });
}

AutoSyncSettings AutoSyncSettings::read(const Profile& profile) {
    AutoSyncSettings s;
    s.on = readKey(profile, key::kAutoSync) != 0;
    // Period is read only when AutoSync is non-zero; otherwise periodMinutes keeps 0.
    if (s.on) s.periodMinutes = readKey(profile, key::kPeriod);
    return s;
}

int readDisplayFormat(const Profile& profile) { return readKey(profile, key::kFormat); }

WriteResult writeDisplayFormat(Profile& profile, int format) { return writeKey(profile, key::kFormat, format); }

std::string portDeviceKey(int com) { return "COM" + std::to_string(com); }

std::string readPortDevice(const Profile& profile, int com) {
    // The "" default is how a port with no device named reads.
    return profile.GetProfileString(key::kPortDevice.section, portDeviceKey(com), "");
}

WriteResult writePortDevice(Profile& profile, int com, std::string_view device) {
    return profile.WriteProfileString(key::kPortDevice.section, portDeviceKey(com), device);
}

int readStoredCodePage(const Profile& profile) {
    return readKey(profile, key::kCodePage);
}

WriteResult writeStoredCodePage(Profile& profile, int codePage) { return writeKey(profile, key::kCodePage, codePage); }

}  // namespace quorlane
