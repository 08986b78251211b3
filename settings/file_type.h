#pragma once
// What a path names when it is not a regular file, in the words a message
// gives it, for every part of the program that keeps its data in files.

#include <cstdint>
#include <string_view>

namespace quorlane {

// "a folder", "a character device", "a named pipe (FIFO)", ... for the file
// type bits of an st_mode (other bits are ignored); "not a regular file" for a
// type without a name of its own; empty for a regular file.
std::string_view fileTypeName(std::uint32_t mode);

}  // namespace quorlane
