#pragma once
// What a settings file's bytes are read as: the code page named for the run,
// else the one named in the file, else UTF-8 when the bytes are valid UTF-8,
// else the one this run read the file in before, else the one detected. A
// byte-order mark (UTF-8, UTF-16) settles it before all of them.

#include <string>
#include <string_view>
#include <vector>

#include "ini_document.h"
#include "text_codec.h"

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

// The bytes parsed in the encoding decided for them.
struct DecidedFile {
    FileEncoding encoding;
    // The text: the file's own bytes, or for UTF-16 the text as UTF-8
    // (byte-order mark included, as U+FEFF).
    IniDocument document;
    std::string utf16Bytes;  // the file's bytes when they are UTF-16; else empty
    std::string error;       // why the bytes cannot be read as text at all; else empty
};

// Decides what `bytes` are read as (see above); `namedCodePage` is the code
// page named for this run (0 for none), `previous` what this run read the
// file as before (null for none). A code page named for the run or in the
// file that this program does not read, or 65001 for bytes that are not
// UTF-8, is passed over and said in encoding.problem. Plain ASCII is UTF-8
// unless a code page is named. The bytes are parsed once: the parse that
// found [File] CodePage is kept when it is in the code page decided.
DecidedFile decideEncoding(std::string bytes, int namedCodePage, const FileEncoding* previous);

// The text of a whole file (a document's bytes) as the file's bytes in `encoding`.
std::string fileBytesOf(std::string text, const FileEncoding& encoding);

}  // namespace quorlane
