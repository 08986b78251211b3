#pragma once
// What a settings file's text is read as, and why: what the settings file
// reports of itself, apart from how it is decided (encoding_decision.h).

#include <string>
#include <vector>

#include "code_pages.h"

namespace quorlane {

// What the file's text is read as, and why.
struct FileEncoding {
    enum class Source {
        Utf8,           // the file is valid UTF-8 (or new, or plain ASCII with no code page named)
        Named,          // named for this run (--codepage)
        Stored,         // named in the file ([File] CodePage)
        Detected,       // guessed from the file's bytes
        ByteOrderMark,  // UTF-16, as its byte-order mark says
        NulBytes,       // UTF-16 without a byte-order mark, as the NUL bytes beside its ASCII say
    };
    int codePage = kUtf8CodePage;  // kUtf16LeCodePage or kUtf16BeCodePage for UTF-16
    Source source = Source::Utf8;
    bool utf8Text = false;  // Unicode text beyond ASCII (UTF-8, or any UTF-16): no code page applies
    // A code page named for the run or in the file that could not be used,
    // and why ("[File] CodePage=65001 names UTF-8, but ..."); empty when none.
    std::string problem{};
    // Detected, but not for sure: the code pages the file's names fit about
    // as well, likeliest first (this one among them); empty when sure.
    std::vector<int> candidates{};
    // Whether every candidate reads the names alike (a new name may still
    // be written differently in each).
    bool namesAlike = true;

    bool sure() const { return candidates.empty(); }
    bool textSure() const { return namesAlike; }
    // The candidates: "Windows-1250 (Central European), Windows-1257 (Baltic) or ..."
    std::string likely() const;
    // Why the file's code page is in doubt, as words that follow the file's
    // path ("its names may be read wrong: they fit ... about as well"); empty when sure.
    std::string doubt() const;

    bool utf16() const { return codePage == kUtf16LeCodePage || codePage == kUtf16BeCodePage; }
    // "UTF-8", "Windows-932 (Japanese), named with --codepage",
    // "Windows-1250 (Central European), detected, not sure", ...
    std::string describe() const;
};

}  // namespace quorlane
