#pragma once
// Running part of a test as a user without privileges, so that permission
// failures are really met also when the suite runs as root (as CI does).

#include <filesystem>
#include <functional>
#include <string>

namespace quorlane::test {

// Whether this process runs as root, whom file permissions do not stop.
bool runningAsRoot();

// Runs `body` in a child process that has become the user nobody (group
// nogroup, no other groups) when this process is root; else runs it here.
// Returns what `body` returned, or a text beginning "child failed" when the
// child could not drop its privileges or did not end normally.
std::string asUnprivileged(const std::function<std::string()>& body);

// What a shell command is prefixed with to run as nobody when this process is
// root (setpriv), else nothing.
std::string unprivilegedPrefix();

// Lets other users reach `path` (read, and enter when a folder): the
// temporary folders tests make are private to the user who made them.
void openToOthers(const std::filesystem::path& path);

// Makes the unprivileged user the owner of `path` (when this process is root;
// else it is already the owner's). False when that failed.
bool giveToUnprivileged(const std::filesystem::path& path);

}  // namespace quorlane::test
