#include "prefix_stream.h"

#include <streambuf>

namespace quorlane {

class PrefixStream::Buffer : public std::streambuf {
public:
    Buffer(std::ostream& target, std::string prefix) : m_target(target), m_prefix(std::move(prefix)) {}
    ~Buffer() override {
        if (!m_lineStart) put('\n');
        m_target.flush();
    }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) put(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // Written a line at a time, each with its prefix.
        for (std::streamsize at = 0; at < n;) {
            std::streamsize end = at;
            while (end < n && s[end] != '\n') ++end;
            if (end == n) {
                if (m_lineStart) m_target << m_prefix;
                m_target.write(s + at, n - at);
                m_lineStart = false;
                break;
            }
            if (m_lineStart) m_target << m_prefix;
            m_target.write(s + at, end - at);
            m_lineStart = false;
            put('\n');
            at = end + 1;
        }
        return n;
    }
    int sync() override {
        m_target.flush();
        return 0;
    }

private:
    void put(char c) {
        if (m_lineStart) m_target << m_prefix;
        m_target.put(c);
        m_lineStart = c == '\n';
        if (m_lineStart) m_target.flush();
    }

    std::ostream& m_target;
    const std::string m_prefix;
    bool m_lineStart = true;
};

PrefixStream::PrefixStream(std::ostream& target, std::string prefix)
    : std::ostream(nullptr), m_buffer(std::make_unique<Buffer>(target, std::move(prefix))) {
    rdbuf(m_buffer.get());
}

PrefixStream::~PrefixStream() {
    flush();
    rdbuf(nullptr);
}

}  // namespace quorlane
