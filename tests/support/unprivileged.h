// Runs part of a test as an ordinary user, so that file permissions bind
// even when the tests run as root (as they do in CI).

#ifndef SUPPORT_UNPRIVILEGED_H_
#define SUPPORT_UNPRIVILEGED_H_

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// The user and group "nobody" on Debian and most Linux systems.
constexpr uid_t kUnprivilegedId = 65534;

// Hands `path` to the unprivileged user when running as root, so that the
// user owns it as it would own its own file; does nothing otherwise.
inline bool giveToUnprivilegedUser(const std::string& path) {
  return ::geteuid() != 0 || ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
}

// Runs `body` in a child process as an ordinary user (root drops to
// kUnprivilegedId; anyone else stays who they are) and returns the status
// it returned, or -1 when it could not drop its rights or did not exit.
inline int runUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                             ::setuid(kUnprivilegedId) != 0)) {
      ::_exit(255);
    }
    ::_exit(::geteuid() == 0 ? 255 : body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

#endif  // SUPPORT_UNPRIVILEGED_H_
