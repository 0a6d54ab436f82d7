/*
 * Runs a program as a child process in a temporary home tree, waits for it and hands back its exit
 * status. The tree is made first, then settings are copied in, then an environment is built that
 * points HOME and the XDG folders into it. While the child runs, signal handlers of this process
 * are replaced, and they are restored once it has ended. The second entry point decides whether
 * the current program should run itself again this way; a variable set in the child's environment
 * stops it from doing so endlessly.
 */
#include "VorellPlatform/Developer/IsolatedRun.h"

#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Files/StagedFile.h"
#include "VorellCore/Developer/HarnessOptions.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <variant>

extern char** environ;

namespace VorellPlatform {
namespace {

// No settings file of ours comes near this; a larger one is not copied.
constexpr std::uintmax_t settingsFileCap = 16 * 1024 * 1024;

// Read inside a signal handler, hence the volatile sig_atomic_t. Zero means no child, and the
// handler must then send nothing, because kill with a pid of 0 would signal this whole process
// group.
volatile sig_atomic_t runningChild = 0;

void forwardToChild(int signal) {
  if (runningChild > 0) ::kill(static_cast<pid_t>(runningChild), signal);
}

// Regular settings files only, never what a link names, each within the cap.
void copySettings(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The error code ends the loop quietly, so a missing settings folder simply copies nothing.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error)) {
    const auto& path = entry->path();
    if (path.extension() != ".json") continue;
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link is not a regular file here and is
    // skipped.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (static_cast<std::uintmax_t>(status.st_size) > settingsFileCap) continue;
    // The home is fresh and private: each copy is made at its own name, flushed like every file we write.
    auto staged = Vorell::StagedFile::create(to / path.filename());
    auto* copy = std::get_if<Vorell::StagedFile>(&staged);
    // The copy is left in place only once its bytes were copied; a failure concerns that one file
    // and does not stop the run.
    if (copy != nullptr && copy->copyFrom(path) == 0) copy->leaveInPlace();
  }
}

std::map<std::string, std::string> currentEnvironment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    // Splits at the first equals sign, since a value may hold more of them: "A=b=c" gives A the
    // value "b=c".
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

// An unset variable and an empty one look the same to the callers.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int runIsolated(const IsolatedRun& run) {
  // mkdtemp replaces the six X characters in place, so the string must be writable and afterwards
  // holds the real path.
  std::string pattern = (run.treeParent / "vorell-run-XXXXXX").string();
  // mkdtemp makes the folder private (0700).
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "vorell: no home of its own could be made for the run in %s: %s\n", run.treeParent.c_str(),
                 std::strerror(errno));
    return -1;
  }
  const std::filesystem::path tree = pattern;
  const std::filesystem::path home = tree / "home";
  const std::filesystem::path config = home / ".config";
  std::error_code ignored;
  for (const auto& folder :
       {config / "vorell", home / ".local" / "share", home / ".local" / "state", home / ".cache"}) {
    std::filesystem::create_directories(folder, ignored);
  }
  copySettings(run.settingsFolder, config / "vorell");

  auto environment = currentEnvironment();
  const std::string userHome = variable("HOME");
  // The X server and the sound server still know the user by their own files.
  if (environment.find("XAUTHORITY") == environment.end() && !userHome.empty() &&
      std::filesystem::exists(std::filesystem::path(userHome) / ".Xauthority")) {
    // X clients look for this file under HOME by default, which is about to change, so its present
    // place is named outright. A value the user has set is kept.
    environment["XAUTHORITY"] = userHome + "/.Xauthority";
  }
  // Worked out from this process's own variables, which stay untouched; only the map for the child
  // is altered.
  const std::string userConfig =
      variable("XDG_CONFIG_HOME").empty() ? userHome + "/.config" : variable("XDG_CONFIG_HOME");
  if (environment.find("PULSE_COOKIE") == environment.end() &&
      std::filesystem::exists(std::filesystem::path(userConfig) / "pulse" / "cookie")) {
    environment["PULSE_COOKIE"] = userConfig + "/pulse/cookie";
  }
  environment["HOME"] = home.string();
  environment["XDG_CONFIG_HOME"] = config.string();
  environment["XDG_DATA_HOME"] = (home / ".local" / "share").string();
  environment["XDG_STATE_HOME"] = (home / ".local" / "state").string();
  environment["XDG_CACHE_HOME"] = (home / ".cache").string();
  // Marks the child as already isolated; runAgainIsolatedWhenAsked checks it.
  environment[isolatedRunVariable] = tree.string();

  std::vector<std::string> environmentTexts;
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> environmentPointers;
  // Pointers are taken only once the texts are complete, because growing that vector would move
  // them. It must then stay unchanged until the spawn, and the list must end in a null pointer.
  for (auto& text : environmentTexts) environmentPointers.push_back(text.data());
  environmentPointers.push_back(nullptr);
  // posix_spawn wants writable char pointers, so the arguments are copied from the const run.
  std::vector<std::string> arguments = run.arguments;
  std::vector<char*> argumentPointers;
  for (auto& argument : arguments) argumentPointers.push_back(argument.data());
  argumentPointers.push_back(nullptr);

  // The terminal's Ctrl+C reaches the child by itself; a SIGTERM or SIGHUP sent to this
  // process is passed on, so the child quits through its own quit.
  struct sigaction forward {};
  forward.sa_handler = forwardToChild;
  sigemptyset(&forward.sa_mask);
  struct sigaction ignore {};
  // Ctrl+C must not end this process before it has collected the child's status and dealt with the
  // tree.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldTerm {
  }, oldHangUp{}, oldInterrupt{};
  ::sigaction(SIGTERM, &forward, &oldTerm);
  ::sigaction(SIGHUP, &forward, &oldHangUp);
  ::sigaction(SIGINT, &ignore, &oldInterrupt);

  pid_t child = 0;
  const int spawned =
      ::posix_spawn(&child, run.program.c_str(), nullptr, nullptr, argumentPointers.data(), environmentPointers.data());
  int status = -1;
  // posix_spawn returns the error number itself, so that value is described and not errno.
  if (spawned != 0) {
    std::fprintf(stderr, "vorell: the run could not be started: %s\n", std::strerror(spawned));
  } else {
    runningChild = child;
    int waited = 0;
    // A forwarded signal interrupts the wait, as its handler is set without SA_RESTART, so the
    // wait starts over until the child has really ended.
    while (::waitpid(child, &waited, 0) < 0 && errno == EINTR) {}
    // Once the child is reaped its pid may be given to another process, so forwarding stops here.
    runningChild = 0;
    if (WIFEXITED(waited)) status = WEXITSTATUS(waited);
    // A child ended by SIGTERM, signal 15, gives 143, as shells report it.
    if (WIFSIGNALED(waited)) status = 128 + WTERMSIG(waited);
  }
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGHUP, &oldHangUp, nullptr);
  ::sigaction(SIGINT, &oldInterrupt, nullptr);

  // After any other status the tree stays, so that what the run left behind can be looked at.
  if (status == 0 && !run.keepTree) {
    std::filesystem::remove_all(tree, ignored);
  } else {
    std::fprintf(stderr, "vorell: the run's own home is kept at %s\n", tree.c_str());
  }
  return status;
}

std::optional<int> runAgainIsolatedWhenAsked(const std::vector<std::string>& arguments) {
  // The child gets the same arguments, so without the second test it would start a child of its
  // own, and so on. None tells the caller to carry on as normal.
  if (!Vorell::startsHarnessRun(arguments) || !variable(isolatedRunVariable).empty()) return std::nullopt;
  std::error_code error;
  // The link names the running executable whatever the working directory or the first argument
  // says.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::string temporary = variable("TMPDIR");
  return runIsolated({program.string(), arguments, Vorell::Defaults::settingsFolder(),
                      temporary.empty() ? std::filesystem::path("/tmp") : std::filesystem::path(temporary),
                      !variable("VORELL_CHECK_HOME").empty()});
}

}  // namespace VorellPlatform
