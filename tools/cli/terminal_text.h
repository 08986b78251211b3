#pragma once
// The terminal's encoding. Names inside the program are UTF-8; a terminal set
// to another encoding (say ISO-8859-1 or EUC-JP) gets them in its own, and
// city names typed there are read in it. UTF-8 terminals, and the plain C
// locale, pass bytes through.

#include <optional>
#include <string>
#include <string_view>

#include "line_stream.h"

struct UConverter;

namespace quorlane {

class TerminalText {
public:
    // `codeset` as nl_langinfo(CODESET) names it; empty, UTF-8 or ASCII mean UTF-8.
    explicit TerminalText(const std::string& codeset = {});
    ~TerminalText();
    TerminalText(const TerminalText&) = delete;
    TerminalText& operator=(const TerminalText&) = delete;

    bool isUtf8() const { return m_converter == nullptr; }
    // Typed text as UTF-8, or nothing when it is not text in the terminal's encoding.
    std::optional<std::string> fromTerminal(std::string_view bytes) const;
    // UTF-8 text in the terminal's encoding; what it cannot show becomes "?".
    // Bytes that are not UTF-8 (a path, say) pass as they are.
    std::string toTerminal(std::string_view text) const;

private:
    UConverter* m_converter = nullptr;
};

// An output stream that writes UTF-8 text to `target` in the terminal's encoding.
class TerminalStream : public LineStream {
public:
    TerminalStream(std::ostream& target, const TerminalText& text);
};

}  // namespace quorlane
