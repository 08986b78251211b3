/*
 * Detects whether standard error goes to the journal, and marks error and warning lines there with
 * the journal's priority. isJournalStream parses a "DEVICE:INODE" value and compares it with what
 * fstat reports for the descriptor, and stderrIsJournal applies it to JOURNAL_STREAM and
 * descriptor 2. JournalStream is a LineStream in Whole mode, so each complete line passes through
 * journalPriorityPrefix, which looks for the error or warning lead-in at the line's start or just
 * after the first ": ".
 */
#include "journal_stream.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace quorlane {

bool isJournalStream(const std::string& journalStream, int fd) {
    std::uintmax_t device = 0, inode = 0;
    int used = 0;
    // %n records how many characters the two numbers and the colon used, so trailing text such as
    // "8:12x" fails the size check and the value is rejected rather than half-read.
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

namespace {

const char* priorityAt(const std::string& line, std::size_t at) {
    if (line.compare(at, 14, "quorlane-cli: ") == 0) return "<3>";
    if (line.compare(at, 9, "warning: ") == 0) return "<4>";
    return "";
}

}  // namespace

const char* journalPriorityPrefix(const std::string& line) {
    if (const char* priority = priorityAt(line, 0); *priority) return priority;
    // One of several clocks: its name comes first ("studio: warning: ...").
    const std::size_t named = line.find(": ");
    return named == std::string::npos ? "" : priorityAt(line, named + 2);
}

// A line goes on whole, so its priority can be told from its start.
JournalStream::JournalStream(std::ostream& target)
    : LineStream(target, {[](std::string_view text, bool) {
                              // In Whole mode `text` is a complete line, or the last open piece at
                              // the stream's end, so the prefix is chosen once per line and the
                              // lineStart flag is not needed.
                              const std::string line(text);
                              return journalPriorityPrefix(line) + line;
                          },
                          OpenLine::Whole, false}) {}

}  // namespace quorlane
