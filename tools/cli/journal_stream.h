#pragma once
// Standard error as the systemd journal reads it. A service's standard error
// may be a stream into the journal, which takes a "<N>" at the start of a
// line as that line's priority: warnings ("warning: ...") get <4> and errors
// ("quorlane-cli: ...") <3>, so `journalctl -p warning` finds them. Other
// lines (progress, notes) keep the stream's own priority.

#include <string>

#include "line_stream.h"

namespace quorlane {

// Whether `fd` is the stream JOURNAL_STREAM names ("DEVICE:INODE", as systemd
// sets it for a service whose output goes to the journal).
bool isJournalStream(const std::string& journalStream, int fd);
// The same for standard error and this process's JOURNAL_STREAM.
bool stderrIsJournal();

// An output stream that writes to `target` with the journal's priority
// prefix in front of each warning and error line.
class JournalStream : public LineStream {
public:
    explicit JournalStream(std::ostream& target);
};

// "<3>" for an error line, "<4>" for a warning line, "" for any other; also
// after the clock's name that starts each line of one of several clocks.
const char* journalPriorityPrefix(const std::string& line);

}  // namespace quorlane
