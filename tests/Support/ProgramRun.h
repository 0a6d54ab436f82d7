#pragma once

#include "tests/Support/ProcessorTime.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace VorellTest {

// One run of an outside program that benchmarks time beside ours: whether it ended well, the
// time from its start to its end, the processor time of all its threads and its highest
// resident memory.
struct ProgramRun {
  bool succeeded = false;
  double wallSeconds = 0;
  double processorSeconds = 0;
  double peakMegabytes = 0;
};

enum class ProgramErrors { shown, thrownAway };

// Runs the program (its path or a name looked up on PATH, then its arguments) to its end with nothing to read and its
// output thrown away.
inline ProgramRun runProgram(std::vector<std::string> words, ProgramErrors errors = ProgramErrors::shown) {
  ProgramRun run;
  if (words.empty()) return run;
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errors == ProgramErrors::thrownAway) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const auto started = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int refused = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (refused != 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.processorSeconds = usageSeconds(usage);
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace VorellTest
