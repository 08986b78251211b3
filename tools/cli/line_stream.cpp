/*
 * Holds written text until a line break, then hands each piece through Way::shape to the target.
 * xsputn splits each write at its breaks and passes every finished line. What is left of an open
 * line goes on at once, at a flush or only at the end, as OpenLine says. m_lineStart remembers
 * whether the next piece begins a line, so shape can tell a line's start from its continuation.
 * The destructor passes what remains and, with endOpenLine, ends an open line.
 */
#include "line_stream.h"

#include <streambuf>

namespace quorlane {

class LineStream::Buffer : public std::streambuf {
public:
    Buffer(std::ostream& target, Way way) : m_target(target), m_way(std::move(way)) {}
    ~Buffer() override {
        pass();
        // The closing break is shaped with lineStart false, so a prefixing shape adds nothing
        // before it.
        if (m_way.endOpenLine && !m_lineStart) m_target << m_way.shape("\n", false);
        m_target.flush();
    }

protected:
    int_type overflow(int_type c) override {
        // EOF is not a character to write; reporting not_eof tells the stream the call succeeded.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::string_view text(s, std::size_t(n));
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) {
                m_pending.append(text.substr(at));
                break;
            }
            m_pending.append(text.substr(at, end + 1 - at));
            pass();
            at = end + 1;
        }
        // With AtOnce, writing "ab\ncd" passes "ab\n" and then "cd" with lineStart true; a later
        // "e" passes with lineStart false, because "cd" left the line open.
        if (m_way.openLine == OpenLine::AtOnce) pass();
        return n;
    }
    int sync() override {
        if (m_way.openLine == OpenLine::AtFlush) pass();
        m_target.flush();
        return 0;
    }

private:
    // What is pending goes on, shaped; a line it ends flushes the target.
    void pass() {
        if (m_pending.empty()) return;
        m_target << m_way.shape(m_pending, m_lineStart);
        // m_pending is non-empty here because of the early return, so back() is valid.
        m_lineStart = m_pending.back() == '\n';
        m_pending.clear();
        if (m_lineStart) m_target.flush();
    }

    std::ostream& m_target;
    const Way m_way;
    std::string m_pending;
    bool m_lineStart = true;
};

LineStream::LineStream(std::ostream& target, Way way)
    : std::ostream(nullptr), m_buffer(std::make_unique<Buffer>(target, std::move(way))) {
    rdbuf(m_buffer.get());
}

LineStream::~LineStream() {
    // The stream flushes and detaches before m_buffer is destroyed; the Buffer's destructor then
    // passes any open piece that a flush did not pass.
    flush();
    rdbuf(nullptr);
}

}  // namespace quorlane
