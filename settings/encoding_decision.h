#pragma once
// What a settings file's bytes are read as: the code page named for the run,
// else the one named in the file, else UTF-8 when the bytes are valid UTF-8,
// else the one this run read the file in before, else the one detected. A
// byte-order mark (UTF-8, UTF-16) settles it before all of them.

#include <string>
#include <string_view>
#include <vector>

#include "file_encoding.h"
#include "ini_document.h"
#include "text_codec.h"

namespace quorlane {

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
