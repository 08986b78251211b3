// The compiled time-zone reader on arbitrary bytes, and the POSIX TZ rule
// reader on arbitrary text: nothing crashes or reads out of range, and what
// is read is consistent: transitions in order, each a change, and the local
// time type just before and at each one is what it says.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tzif.h"

using namespace quorlane;
using namespace std::chrono;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_tzif: %s\n", what);
    std::abort();
}

template <typename Zone>
void checkTransitions(const Zone& zone, sys_seconds from, sys_seconds to) {
    const std::vector<ZoneTransition> transitions = zone.transitions(from, to);
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const ZoneTransition& t = transitions[i];
        if (t.at < from || t.at >= to) fail("a transition outside the range asked for");
        if (i > 0 && t.at <= transitions[i - 1].at) fail("transitions out of order");
        if (t.before == t.after) fail("a transition that changes nothing");
        if (!(zone.typeAt(t.at - seconds{1}) == t.before)) fail("the type before a transition is another");
        if (!(zone.typeAt(t.at) == t.after)) fail("the type at a transition is another");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const sys_seconds from = sys_days{year{1960} / January / 1}, to = sys_days{year{2060} / January / 1};
    const TzifZone::Parsed parsed = TzifZone::parse(bytes);
    if (parsed.zone) {
        if (!parsed.error.empty()) fail("a zone and an error");
        checkTransitions(*parsed.zone, from, to);
        parsed.zone->typeAt(sys_seconds{seconds{-(std::int64_t(1) << 59)}});
        parsed.zone->typeAt(sys_seconds{seconds{std::int64_t(1) << 59}});
    } else if (parsed.error.empty()) {
        fail("neither a zone nor an error");
    }
    if (const auto rule = PosixTzRule::parse(bytes)) {
        checkTransitions(*rule, sys_days{year{1999} / January / 1}, sys_days{year{2041} / January / 1});
        rule->typeAt(sys_seconds{seconds{std::int64_t(1) << 59}});
    }
    return 0;
}
