#pragma once
// Output of one clock among several: each line it prints starts with the
// clock's name ("studio: "), so the lines of a run can be told apart, also
// where standard output and standard error meet in one log.

#include <memory>
#include <ostream>
#include <string>

namespace quorlane {

class PrefixStream : public std::ostream {
public:
    // Each line written goes to `target` with `prefix` in front, as soon as it
    // ends (the target is flushed then, so the two streams keep their order).
    PrefixStream(std::ostream& target, std::string prefix);
    // A last line left open is ended, so the next clock's first line starts a line.
    ~PrefixStream() override;

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
};

}  // namespace quorlane
