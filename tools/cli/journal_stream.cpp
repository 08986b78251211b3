#include "journal_stream.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <streambuf>

namespace quorlane {

bool isJournalStream(const std::string& journalStream, int fd) {
    std::uintmax_t device = 0, inode = 0;
    int used = 0;
    if (std::sscanf(journalStream.c_str(), "%" SCNuMAX ":%" SCNuMAX "%n", &device, &inode, &used) != 2 ||
        used != int(journalStream.size()))
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return std::uintmax_t(st.st_dev) == device && std::uintmax_t(st.st_ino) == inode;
}

bool stderrIsJournal() {
    const char* value = std::getenv("JOURNAL_STREAM");
    return value && isJournalStream(value, 2);
}

const char* journalPriorityPrefix(const std::string& line) {
    if (line.rfind("quorlane-cli: ", 0) == 0) return "<3>";
    if (line.rfind("warning: ", 0) == 0) return "<4>";
    return "";
}

// Collects each line whole, so its priority can be told from its start.
class JournalStream::Buffer : public std::streambuf {
public:
    explicit Buffer(std::ostream& target) : m_target(target) {}
    ~Buffer() override {
        if (!m_line.empty()) m_target << journalPriorityPrefix(m_line) << m_line;
        m_target.flush();
    }

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = char(c);
        xsputn(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) {
            m_line += s[i];
            if (s[i] == '\n') {
                m_target << journalPriorityPrefix(m_line) << m_line;
                m_line.clear();
            }
        }
        return n;
    }
    // A line not ended yet stays until it is: its priority goes in front of it.
    int sync() override {
        m_target.flush();
        return 0;
    }

private:
    std::ostream& m_target;
    std::string m_line;
};

JournalStream::JournalStream(std::ostream& target)
    : std::ostream(nullptr), m_buffer(std::make_unique<Buffer>(target)) {
    rdbuf(m_buffer.get());
}

JournalStream::~JournalStream() { flush(); }

}  // namespace quorlane
