/*
 * Turns the file type bits of an st_mode into the words a message uses, empty for a regular file.
 */
#include "file_type.h"

#include <sys/stat.h>

namespace quorlane {

std::string_view fileTypeName(std::uint32_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG: return {};
    case S_IFDIR: return "a folder";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFIFO: return "a named pipe (FIFO)";
    case S_IFSOCK: return "a socket";
    // Type bits with no case above, such as S_IFLNK, get this generic phrase.
    default: return "not a regular file";
    }
}

}  // namespace quorlane
