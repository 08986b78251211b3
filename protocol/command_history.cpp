/*
 * Adds the fields that every history record shares and appends the record. clockKeyOf names the
 * clock by the settings file's normalised path, the port device and the device number.
 * appendRecord stamps the time, clock, origin, host-clock state and time-zone data version onto
 * the command's record. recordCommand does this for a DeviceContext and turns a failed write into
 * a warning.
 */
#include "command_history.h"

#include <QString>

#include <filesystem>

#include "clock.h"
#include "device_commands.h"
#include "device_settings.h"
#include "history_file.h"
#include "history_text.h"
#include "ms_comm.h"
#include "profile.h"
#include "zone_folder.h"

namespace quorlane {

namespace fs = std::filesystem;

namespace {

// The settings file as one spelling for every program: absolute, links
// followed, as UTF-8 text (bytes that are not UTF-8 become U+FFFD alike).
std::string settingsText(const fs::path& path) {
    // Each step falls back to the path it began with when it fails, so a missing or unreadable
    // path still gives a key.
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) full = path;
    fs::path resolved = fs::weakly_canonical(full, ec);
    if (ec) resolved = full;
    const std::string bytes = resolved.string();
    // Decoding and re-encoding turns bytes that are not UTF-8 into replacement characters.
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

}  // namespace

ClockKey clockKeyOf(const Profile& profile, const std::string& deviceOverride) {
    const DeviceSettings device = DeviceSettings::read(profile);
    // An empty override takes the device the profile names for its Com number.
    return {settingsText(profile.path()), deviceOverride.empty() ? portDeviceName(profile, device.com) : deviceOverride,
            device.id};
}

WriteResult appendRecord(HistoryLog& log, const Profile& profile, const Clock& clock, const std::string& deviceOverride,
                         const std::string& origin, HistoryRecord record) {
    using namespace std::chrono;
    // floor rounds toward the past, dropping anything below a millisecond.
    record.time = floor<milliseconds>(clock.nowUtcPrecise());
    record.clock = clockKeyOf(profile, deviceOverride);
    record.origin = origin;
    const HostClockState host = clock.hostClockState();
    record.hostClock = hostClockSyncName(host.sync);
    record.hostClockMaxError = host.maxError;
    record.tzdata = timeZoneDataVersion();
    return log.append(record);
}

void recordCommand(DeviceContext& ctx, HistoryRecord record) {
    if (WriteResult written = appendRecord(ctx.history, ctx.profile, ctx.clock, ctx.comm.deviceOverride(), ctx.origin,
                                           std::move(record));
        !written)
        ctx.results.showWarning(historyNotWrittenText(written.error));
}

}  // namespace quorlane
