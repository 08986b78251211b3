#include "device_commands.h"

#include <cstdio>

#include "city_list.h"
#include "city_record.h"
#include "clock.h"
#include "device_settings.h"
#include "messages.h"
#include "ms_comm.h"
#include "profile.h"
#include "progress_view.h"
#include "send_with_ack.h"
#include "sync_timing.h"
#include "waiter.h"

namespace quorlane {

namespace {

std::string idRefusal(int id) {
    return "The device number ([Send] ID) is " + std::to_string(id) + ", but the clock accepts 0 to " +
           std::to_string(kMaxDeviceId) + ". Choose a number in that range under Option.";
}

// The city-year message for Display position `slot` (1-based) and the year
// `k` years after `base`. The base year is taken once when Send starts, so a
// run that crosses midnight at the end of a year still sends ten whole years
// of one base, with one current year's entry behind the flag at offset 23.
// What every message of one city carries: its Attr and its current year's entry.
struct CityValues {
    std::string attr, current;
    CityValues(const Profile& profile, const std::string& city, int base)
        : attr(readCityAttr(profile, city)), current(readYearEntry(profile, city, base)) {}
};

std::string buildCityYear(const Profile& profile, const CityValues& values, int base, int id, int slot,
                          const std::string& city, int k) {
    const int year = base + k;
    return cityYearMessage(id, slot, year, values.attr, readYearEntry(profile, city, year), values.current);
}

std::string sendStep(const std::string& city, int year) {
    char text[32];
    std::snprintf(text, sizeof text, " Year %d", year);
    return "Send " + city + text;
}

void openPort(DeviceContext& ctx, const DeviceSettings& device) {
    ctx.comm.SetCommPort(device.com);
    ctx.comm.SetSettings(device.lineSettings());
    ctx.comm.SetPortOpen(true);
}

// Ends a command: the port is closed (a failing close must not hide the
// error that brought us here), the progress window hidden, and a cancel
// request that came too late to stop anything is forgotten.
void release(DeviceContext& ctx) {
    try {
        if (ctx.comm.GetPortOpen()) ctx.comm.SetPortOpen(false);
    } catch (const PortError&) {
    }
    ctx.progress.hide();
    ctx.waiter.clearCancel();
}

Outcome portFailed(DeviceContext& ctx, const char* caption, const PortError& error) {
    release(ctx);
    ctx.results.showResult({caption, error.what(), true});
    return Outcome::PortFailed;
}

bool cancelRequested(const DeviceContext& ctx) { return ctx.waiter.cancelRequested(); }

// The operator is told after the port is closed: nothing more happens.
Outcome cancelled(DeviceContext& ctx, const char* caption) {
    release(ctx);
    ctx.results.showResult({caption, kCancelled, false});
    return Outcome::Cancelled;
}

// The ten city-year messages of one Display entry; `success` collects the
// acknowledgements. Stops early when cancelled.
void sendCity(DeviceContext& ctx, const LinkTiming& timing, int base, int id, std::size_t position,
              const std::string& city, bool& success) {
    for (int k = 0; k < 10 && !cancelRequested(ctx); ++k) {
        // Read again for each message: the window follows changes made during a long Send.
        const CityValues values(ctx.profile, city, base);
        std::string message = buildCityYear(ctx.profile, values, base, id, static_cast<int>(position) + 1, city, k);
        ctx.progress.ShowProgress(sendStep(city, base + k));
        success = SendWithAck(ctx.comm, ctx.waiter, ctx.progress, timing, message, true) && success;
    }
}

void showInfo(DeviceContext& ctx, const char* text) { ctx.results.showResult({kSendCaption, text, false}); }

}  // namespace

std::string sendRefusal(const Profile& profile, const std::vector<std::string>& display) {
    if (display.size() > static_cast<std::size_t>(kMaxSlots))
        return "The Display list holds " + std::to_string(display.size()) + " cities, but the clock has room for " +
               std::to_string(kMaxSlots) + ". Remove some from the Display list and send again.";
    const DeviceSettings device = DeviceSettings::read(profile);
    if (!device.idInRange()) return idRefusal(device.id);
    return {};
}

std::vector<std::string> sendMessages(const Profile& profile, const Clock& clock,
                                      const std::vector<std::string>& display) {
    if (!sendRefusal(profile, display).empty()) return {};
    const int id = DeviceSettings::read(profile).id;
    const int base = clock.localYear();
    std::vector<std::string> messages{clearMemoryMessage(id)};
    for (std::size_t i = 0; i < display.size(); ++i) {
        const CityValues values(profile, display[i], base);
        for (int k = 0; k < 10; ++k)
            messages.push_back(buildCityYear(profile, values, base, id, static_cast<int>(i) + 1, display[i], k));
    }
    return messages;
}

Outcome sendCities(DeviceContext& ctx, const std::vector<std::string>& display) {
    // The slot and the device number have two digits on the wire: anything
    // larger would load the device with garbage, so nothing is sent.
    if (std::string refusal = sendRefusal(ctx.profile, display); !refusal.empty()) {
        ctx.results.showResult({kSendCaption, refusal, true});
        return Outcome::Refused;
    }
    const DeviceSettings device = DeviceSettings::read(ctx.profile);
    const LinkTiming timing = LinkTiming::read(ctx.profile);
    const int base = ctx.clock.localYear();
    ctx.progress.showCentred();
    try {
        if (cancelRequested(ctx)) return cancelled(ctx, kSendCaption);
        openPort(ctx, device);
        ctx.progress.ShowProgress("Clear Memory");
        const bool cleared =
            SendWithAck(ctx.comm, ctx.waiter, ctx.progress, timing, clearMemoryMessage(device.id), true);
        bool success = cleared;
        // An unanswered clear-memory message ends the run, but the operator
        // is told rather than seeing the window vanish without a word. After
        // it, one unanswered message does not stop the rest.
        for (std::size_t i = 0; cleared && i < display.size() && !cancelRequested(ctx); ++i)
            sendCity(ctx, timing, base, device.id, i, display[i], success);
        if (cancelRequested(ctx)) return cancelled(ctx, kSendCaption);
        showInfo(ctx, success ? kSendSuccess : kSendError);
        release(ctx);
        return success ? Outcome::Success : Outcome::NotAcknowledged;
    } catch (const PortError& error) {
        return portFailed(ctx, kSendCaption, error);
    }
}

Outcome SyncClock(DeviceContext& ctx) {
    ctx.progress.showCentred();
    try {
        if (cancelRequested(ctx)) return cancelled(ctx, kSyncCaption);
        // The port is opened first, so opening takes nothing from the timing.
        openPort(ctx, DeviceSettings::read(ctx.profile));
        ctx.progress.ShowProgress("Set Clock");
        const LineSettings line = parseLineSettings(ctx.comm.GetSettings()).value_or(LineSettings{});
        const SysSeconds second = waitForSendMoment(ctx.clock, ctx.waiter, lineTime(line, kTimeSetLength));
        if (cancelRequested(ctx)) return cancelled(ctx, kSyncCaption);
        SendWithAck(ctx.comm, ctx.waiter, ctx.progress, LinkTiming::read(ctx.profile), timeSetMessage(second), false);
        if (cancelRequested(ctx)) return cancelled(ctx, kSyncCaption);
        release(ctx);
        return Outcome::Success;
    } catch (const PortError& error) {
        return portFailed(ctx, kSyncCaption, error);
    }
}

Outcome sendFormatIfChanged(DeviceContext& ctx, int format) {
    if (readDisplayFormat(ctx.profile) == format) return Outcome::Unchanged;
    const DeviceSettings device = DeviceSettings::read(ctx.profile);
    if (!device.idInRange()) {
        ctx.results.showResult({kSendCaption, idRefusal(device.id), true});
        return Outcome::Refused;
    }
    ctx.progress.showCentred();
    ctx.progress.ShowProgress("Set Format");
    try {
        if (cancelRequested(ctx)) return cancelled(ctx, kSendCaption);
        openPort(ctx, device);
        const bool acknowledged = SendWithAck(ctx.comm, ctx.waiter, ctx.progress, LinkTiming::read(ctx.profile),
                                              formatSetMessage(device.id, format), true);
        if (cancelRequested(ctx)) return cancelled(ctx, kSendCaption);
        Outcome outcome = acknowledged ? Outcome::Success : Outcome::NotAcknowledged;
        if (acknowledged) {
            showInfo(ctx, kSettingSuccess);
            // The device already shows the new format: a failed write must be
            // reported, or the next Option would silently send it again.
            if (WriteResult written = writeDisplayFormat(ctx.profile, format); !written) {
                ctx.results.showResult({kSendCaption, "The display format could not be stored: " + written.error, true});
                outcome = Outcome::NotStored;
            }
        } else {
            showInfo(ctx, kSendError);
        }
        release(ctx);
        return outcome;
    } catch (const PortError& error) {
        return portFailed(ctx, kSendCaption, error);
    }
}

}  // namespace quorlane
