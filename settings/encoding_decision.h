#pragma once
// What a settings file's bytes are read as: UTF-8, or a Windows code page
// named for the run, named in the file, kept from before or detected.

#include <string>
#include <string_view>

#include "ini_document.h"

namespace quorlane {

// What the file's text is read as, and why.
struct FileEncoding {
    enum class Source {
        Utf8,      // the file is valid UTF-8 (or new, or plain ASCII with no code page named)
        Named,     // named for this run (--codepage)
        Stored,    // named in the file ([File] CodePage)
        Detected,  // guessed from the file's bytes
    };
    int codePage = kUtf8CodePage;
    Source source = Source::Utf8;
    bool utf8Text = false;  // the file holds UTF-8 text beyond ASCII: no code page applies
    // "UTF-8", "Windows-932 (Japanese), named with --codepage", ...
    std::string describe() const;
};

// The bytes parsed in the encoding decided for them.
struct DecidedFile {
    FileEncoding encoding;
    IniDocument document;
};

// Decides what `bytes` are read as: UTF-8 when they are valid UTF-8 holding
// more than ASCII (or begin with a byte-order mark); else the code page named
// for this run (`namedCodePage`, 0 for none), or in the file, or `previous`
// (what this run already read the file as, null for none), or the one
// detected. Plain ASCII is UTF-8 unless a code page is named, so a file shared
// with a Windows program set to that code page stays readable there.
// The bytes are parsed once: the parse that found [File] CodePage is kept
// when it is in the code page decided.
DecidedFile decideEncoding(std::string bytes, int namedCodePage, const FileEncoding* previous);

}  // namespace quorlane
