#include "device_settings.h"

#include <algorithm>

namespace quorlane {

namespace {

int readInt(const Profile& profile, const SettingKey& key, int def) {
    return profile.GetProfileInt(key.section, key.name, def);
}

WriteResult writeInt(Profile& profile, const SettingKey& key, int value) {
    return profile.WriteProfileInt(key.section, key.name, value);
}

}  // namespace

DeviceSettings DeviceSettings::read(const Profile& profile) {
    DeviceSettings s;
    s.com = readInt(profile, key::kCom, key::kCom.deviceDefault);
    s.baud = profile.GetProfileString(key::kBaud.section, key::kBaud.name, std::to_string(key::kBaud.deviceDefault));
    s.id = readInt(profile, key::kId, key::kId.deviceDefault);
    return s;
}

int boundedRepeat(int value) { return value < 0 ? 0 : value & kMaxRepeat; }
int boundedDelayMs(int value) { return std::clamp(value, key::kDelay.min, key::kDelay.max); }
int boundedCharDelayMs(int value) { return std::clamp(value, key::kCharDelay.min, key::kCharDelay.max); }

LinkTiming LinkTiming::read(const Profile& profile) {
    return {boundedRepeat(readInt(profile, key::kRepeat, key::kRepeat.deviceDefault)),
            boundedDelayMs(readInt(profile, key::kDelay, key::kDelay.deviceDefault)),
            boundedCharDelayMs(readInt(profile, key::kCharDelay, key::kCharDelay.deviceDefault))};
}

OptionSettings OptionSettings::read(const Profile& profile) {
    OptionSettings s;
    s.format = readInt(profile, key::kFormat, key::kFormat.dialogDefault);
    s.autoSync = readInt(profile, key::kAutoSync, key::kAutoSync.dialogDefault);
    s.period = readInt(profile, key::kPeriod, key::kPeriod.dialogDefault);
    s.com = readInt(profile, key::kCom, key::kCom.dialogDefault);
    s.baud = readInt(profile, key::kBaud, key::kBaud.dialogDefault);
    s.id = readInt(profile, key::kId, key::kId.dialogDefault);
    return s;
}

WriteResult OptionSettings::write(Profile& profile) const {
    return inOneChange(profile, [&] {
        const std::pair<const SettingKey*, int> values[] = {
            {&key::kAutoSync, autoSync}, {&key::kPeriod, period}, {&key::kCom, com}, {&key::kBaud, baud}, {&key::kId, id}};
        for (const auto& [key, value] : values) {
            if (WriteResult result = writeInt(profile, *key, value); !result) return result;
        }
        return WriteResult{};
    });
}

AutoSyncSettings AutoSyncSettings::read(const Profile& profile) {
    AutoSyncSettings s;
    s.on = readInt(profile, key::kAutoSync, key::kAutoSync.deviceDefault) != 0;
    if (s.on) s.periodMinutes = readInt(profile, key::kPeriod, key::kPeriod.deviceDefault);
    return s;
}

int readDisplayFormat(const Profile& profile) { return readInt(profile, key::kFormat, key::kFormat.deviceDefault); }

WriteResult writeDisplayFormat(Profile& profile, int format) { return writeInt(profile, key::kFormat, format); }

std::string portDeviceKey(int com) { return "COM" + std::to_string(com); }

std::string readPortDevice(const Profile& profile, int com) {
    return profile.GetProfileString(key::kPortDevice.section, portDeviceKey(com), "");
}

WriteResult writePortDevice(Profile& profile, int com, std::string_view device) {
    return profile.WriteProfileString(key::kPortDevice.section, portDeviceKey(com), device);
}

int readStoredCodePage(const Profile& profile) {
    return readInt(profile, key::kCodePage, key::kCodePage.deviceDefault);
}

WriteResult writeStoredCodePage(Profile& profile, int codePage) { return writeInt(profile, key::kCodePage, codePage); }

}  // namespace quorlane
