#pragma once
// Output of one clock among several: each line it prints starts with the
// clock's name ("studio: "), so the lines of a run can be told apart, also
// where standard output and standard error meet in one log.

#include <string>

#include "line_stream.h"

namespace quorlane {

class PrefixStream : public LineStream {
public:
    // Each line written goes to `target` with `prefix` in front, as soon as it
    // is written (the target is flushed at each line's end, so the two streams
    // keep their order). A last line left open is ended, so the next clock's
    // first line starts a line.
    PrefixStream(std::ostream& target, std::string prefix);
};

}  // namespace quorlane
