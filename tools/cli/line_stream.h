#pragma once
// An output stream that hands what is written on to another stream a line at
// a time, each piece shaped on its way: the clock's name put in front, the
// journal's priority, the terminal's encoding. Those streams differ only in
// the shaping and in when a line not ended yet goes on.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace quorlane {

class LineStream : public std::ostream {
public:
    // When the text of a line not ended yet goes on to the target.
    enum class OpenLine {
        AtOnce,   // as it is written
        AtFlush,  // when this stream is flushed
        Whole,    // only with its end, or at this stream's end: the shaping sees the whole line
    };
    struct Way {
        // What the target gets for `text`, a line with its break or a piece of
        // one; `lineStart` says whether `text` starts its line.
        std::function<std::string(std::string_view text, bool lineStart)> shape;
        OpenLine openLine = OpenLine::AtFlush;
        // A line left open at the end gets its break, so whatever the target
        // gets next starts a line.
        bool endOpenLine = false;
    };

    // Each line that ends goes on at once, and the target is flushed then, so
    // output and error keep their order where they meet.
    LineStream(std::ostream& target, Way way);
    ~LineStream() override;

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
};

}  // namespace quorlane
