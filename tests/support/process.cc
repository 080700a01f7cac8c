/*
 * Starts a program with fork and execve and gathers its two output streams and how it ended.
 * runProcess builds the argument and environment arrays before the fork, so the child has no
 * memory to allocate. The child sets up descriptors, directory and limits in execChild, while the
 * parent empties both pipes in drain and only then waits. A failed pipe or fork returns a
 * ProcessResult with its defaults.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// The inherited environment with `extra` set over it, as "NAME=value" texts.
std::vector<std::string> childEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    bool overridden = false;
    for (const auto& [name, value] : extra) {
      // The '=' test keeps longer names apart: with PATH in extra, PATHEXT=x matches four
      // characters but has E next, so it stays. An equal prefix also guarantees that this index
      // lies within the entry.
      overridden |= std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=';
    }
    if (!overridden) entries.emplace_back(*e);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

// The array execve expects, ended by a null pointer. The pointers lead into the strings' own
// buffers, so texts must outlive the result and stay unchanged.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Sets soft and hard limit alike, so an unprivileged child cannot raise it again; 0 keeps the
// inherited limit and counts as success.
bool limit(int resource, unsigned long long bytes) {
  if (bytes == 0) return true;
  const rlimit value{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return ::setrlimit(resource, &value) == 0;
}

// Only async-signal-safe calls (and plain system calls) between fork and exec.
[[noreturn]] void execChild(int outFd, int errFd, const ProcessOptions& options, char** argv,
                            char** envp) {
  int nullFd = ::open("/dev/null", O_RDONLY);
  if (nullFd < 0 || ::dup2(nullFd, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) {
    ::_exit(127);
  }
  const char* workDir = options.workDir.c_str();
  if (*workDir && ::chdir(workDir) != 0) ::_exit(127);
  if (!limit(RLIMIT_AS, options.addressSpaceLimit) || !limit(RLIMIT_FSIZE, options.fileSizeLimit))
    ::_exit(127);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// Reads both pipes until both are closed, so neither can fill up and stall the child.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int stillOpen = 2;
  while (stillOpen > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, and the loop at the end will not close this one twice.
        fds[i].fd = -1;
        --stillOpen;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  std::vector<std::string> words(argv);
  std::vector<std::string> environment = childEnvironment(options.environment);
  std::vector<char*> argvPointers = pointersTo(words);
  std::vector<char*> envPointers = pointersTo(environment);

  ProcessResult result;
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0) return result;
  if (::pipe(errPipe) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return result;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    execChild(outPipe[1], errPipe[1], options, argvPointers.data(), envPointers.data());
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }
  // End of file comes only once every write end is closed, hence the parent's closes above.
  // Waiting first could hang, since a child blocked on a full pipe never exits.
  drain(outPipe[0], errPipe[0], result.out, result.err);
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) return result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
