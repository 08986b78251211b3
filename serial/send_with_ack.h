#pragma once
// One message out, and (when asked) its acknowledgement in: the device echoes
// the message's first six bytes followed by at least two more.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlane {

class CMSComm;
class Profile;
class ProgressView;
class Waiter;

// Bounds that keep a device that never stops sending from hanging the program.
inline constexpr std::size_t kMaxReplyBytes = 4096;
inline constexpr int kMaxCollectMs = 2000;
// A port whose output queue does not shrink for this long is reported as stuck.
inline constexpr int kMaxDrainStallMs = 3000;

// Searches `reply` for `header` (6 bytes) followed by at least 2 more bytes.
// Bytes before a failed search's last 7 are dropped, as are the skipped ones;
// on failure the remaining bytes stay for the next attempt.
bool findAck(std::string& reply, std::string_view header);

// Reads [Send] Repeat, Delay and CharDelay from `profile`. Throws PortError.
bool SendWithAck(CMSComm& comm, Waiter& waiter, ProgressView& progress, const Profile& profile,
                 std::string_view message, bool waitForAck);

}  // namespace quorlane
