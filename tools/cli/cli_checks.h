#pragma once
// The command line's checks of time: the check command (DST dates that run
// out, cities that differ from their time zone) and the warnings that send,
// messages, sync and preview print on standard error.

#include <iosfwd>
#include <string>
#include <vector>

namespace quorlane {

class Clock;
class Profile;

// What check --take did, for upkeep's summary.
struct CheckTally {
    int taken = 0;                         // cities written
    std::vector<std::string> needOperator;  // cities take could not put right
};

// check [--take]: one line per difference or missing year; exit status 0
// when nothing needs attention (or --take put it all right), 1 otherwise, 2
// when a write failed.
int runCheck(Profile& profile, const Clock& clock, bool take, std::ostream& out, std::ostream& err,
             CheckTally* tally = nullptr);

// One warning line per displayed city whose DST dates run out within the ten
// years Send transmits.
void warnMissingDst(const Profile& profile, const Clock& clock, std::ostream& err);

// The host clock warning when it is not synchronised; returns whether it was.
bool warnHostClock(const Clock& clock, std::ostream& err);

}  // namespace quorlane
