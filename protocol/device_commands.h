#pragma once
// The Send, Sync and display-format sequences, written once against the port
// control, the waiter and a progress-and-result interface, so the window and
// the command line run the same code.

#include <string>
#include <vector>

namespace quorlane {

class CMSComm;
class Clock;
class HistoryLog;
class Profile;
class ProgressView;
class Waiter;

inline constexpr const char* kSendCaption = "Send Clock";
inline constexpr const char* kSyncCaption = "Sync Clock";
inline constexpr const char* kSendSuccess = "Quorlane Sending Success!";
inline constexpr const char* kSendError = "Error occur between sending!";
inline constexpr const char* kSyncFinished = "Sync Clock Finished!";
inline constexpr const char* kSettingSuccess = "Quorlane Setting Success!";
inline constexpr const char* kCancelled = "Cancelled";

enum class Outcome {
    Success,          // every message acknowledged (or sent, for Sync)
    NotAcknowledged,  // the device did not acknowledge
    Refused,          // bad input found before the port was opened
    PortFailed,       // the port could not be opened or failed
    Unchanged,        // nothing to do (format already stored)
    NotStored,        // acknowledged, but the settings file could not be written
    Cancelled,        // stopped on request after the message in flight; nothing stored
};

// A box the operator sees: caption, text and whether it is an error.
struct ResultMessage {
    std::string caption;
    std::string text;
    bool error = false;
    // What lies behind the text, a line each ("Clear Memory: no answer within
    // 500 ms"); the window offers it as the box's details.
    std::string detail = {};
};

// Shows result boxes; the window as message boxes, the command line as text.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void showResult(const ResultMessage& message) = 0;
    // Something the operator should know that does not change the command's
    // result (the history could not be written).
    virtual void showWarning(const std::string& text) = 0;
};

// Where a command came from, as the history names it.
inline constexpr const char* kFromWindow = "window";
inline constexpr const char* kFromWindowTimer = "window timer";
inline constexpr const char* kFromCommandLine = "command line";

struct DeviceContext {
    Profile& profile;
    const Clock& clock;
    CMSComm& comm;
    Waiter& waiter;
    ProgressView& progress;
    ResultSink& results;
    // Every command that talks to the clock leaves a record here (command_history.h).
    HistoryLog& history;
    std::string origin = kFromCommandLine;
};

// Why Send must not run with this Display list and [Send] ID (more than 99
// cities, or a device number outside 0..99), or "" when it may.
std::string sendRefusal(const Profile& profile, const std::vector<std::string>& display);

// Every message that Send would transmit now, in order (none when refused).
std::vector<std::string> sendMessages(const Profile& profile, const Clock& clock,
                                      const std::vector<std::string>& display);

// Every device command below leaves one record in ctx.history (a format
// that is already stored sends nothing and leaves none): acknowledged,
// cancelled or failed and why, messages acknowledged of how many, and the
// digest of the messages written.
//
// Every device command below can be cancelled through ctx.waiter
// (requestCancel): it stops after the message in flight, closes the port,
// hides the progress, stores nothing, shows "Cancelled" and returns
// Outcome::Cancelled. The request is cleared when the command ends.

// Send: clear memory, then ten city-year messages per Display entry. The
// result box comes while the port is still open; a port error is shown after
// the port is closed and the progress hidden.
Outcome sendCities(DeviceContext& ctx, const std::vector<std::string>& display);

// Sync: opens the port, waits for the next whole UTC second (less the
// message's time on the line) and sends the time-set message naming that
// second; no acknowledgement. A message that cannot have reached the clock
// within kArrivalTolerance of its second (sync_timing.h) does not count: one
// for a later second follows (a warning says so), and when that one too is
// off the port counts as failed. Returns Success or PortFailed (the error is
// shown through the sink).
Outcome SyncClock(DeviceContext& ctx);

// Sends the format-set message when `format` differs from [Display] Format,
// and stores it only when acknowledged.
Outcome sendFormatIfChanged(DeviceContext& ctx, int format);

}  // namespace quorlane
