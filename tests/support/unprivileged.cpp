/*
 * Runs part of a test as the user nobody when the process is root, and otherwise runs it in place.
 * A forked child drops its groups, group and user, runs the body, and sends the body's string back
 * to the parent through a pipe. The parent accepts that string only when the child exited with
 * status 0. nobodyIds is the single lookup behind both the drop and the change of owner.
 */
#include "unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace quorlane::test {

namespace {

struct Nobody {
    uid_t uid = 0;
    gid_t gid = 0;
    bool found = false;
};

Nobody nobodyIds() {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return {};
    const group* nogroup = ::getgrnam("nogroup");
    // Uses nogroup's id when that group exists, else nobody's own primary group.
    return {nobody->pw_uid, nogroup ? nogroup->gr_gid : nobody->pw_gid, true};
}

bool dropToNobody() {
    const auto [uid, gid, found] = nobodyIds();
    if (!found) return false;
    // The order matters: setgroups and setresgid need root, so they must run before setresuid
    // gives it up. The last test confirms the effective user really is no longer root.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0 &&
           ::geteuid() != 0;
}

}  // namespace

bool runningAsRoot() { return ::geteuid() == 0; }

std::string asUnprivileged(const std::function<std::string()>& body) {
    if (!runningAsRoot()) return body();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "child failed: no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "child failed: no fork";
    if (child == 0) {
        ::close(pipeFds[0]);
        // Any nonzero exit makes the parent return "child failed: status N", with N the raw
        // waitpid status, not the exit code.
        if (!dropToNobody()) ::_exit(99);
        const std::string result = body();
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(pipeFds[1], result.data() + done, result.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A failed or empty write ends the child with 98, so the parent never takes a cut-off
            // result as complete.
            if (n <= 0) ::_exit(98);
            done += std::size_t(n);
        }
        ::_exit(0);  // no exit handlers of the test program in the child
    }
    ::close(pipeFds[1]);
    // The parent closed its copy of the write end first, so read returns 0 once the child exits;
    // otherwise this loop would never end.
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.append(buffer, std::size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // The wait is retried on EINTR so that status is never read before the child has really been
    // reaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed: status " + std::to_string(status);
    return result;
}

std::string unprivilegedPrefix() {
    return runningAsRoot() ? "setpriv --reuid=nobody --regid=nogroup --clear-groups -- " : "";
}

bool giveToUnprivileged(const std::filesystem::path& path) {
    if (!runningAsRoot()) return true;
    const Nobody nobody = nobodyIds();
    return nobody.found && ::chown(path.c_str(), nobody.uid, nobody.gid) == 0;
}

void openToOthers(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool folder = fs::is_directory(path, ec);
    // Adds rights and never removes any; execute (enter) is added only for folders. A failed check
    // or change is ignored through ec.
    fs::permissions(path, fs::perms::others_read | fs::perms::group_read | (folder ? fs::perms::others_exec | fs::perms::group_exec : fs::perms::none),
                    fs::perm_options::add, ec);
}

}  // namespace quorlane::test
