/*
 * Runs the program as a child process and judges it from outside: by its log, settings file,
 * instance lock, exit code and memory mappings. ApplicationRun supplies the environment and the
 * paths. A test puts settings or obstacles in place before the start, waits for a sign in the log
 * or the file system, ends the program and checks what it left behind. What can only be seen in a
 * running program is read before it is ended and usually asserted afterwards.
 */
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/Eventually.h"
#include "VorellApp/Shell/InstanceLock.h"
#include "tests/Support/TemporaryFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Shell/StartupLine.h"
#include "VorellPlatform/Instance/RunningCopyListener.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using VorellTest::ApplicationRun;

namespace {

// Serves the main loop (a listener in this process may have to answer) until the condition holds.
bool waitFor(const std::function<bool()>& condition) {
  return VorellTest::eventually(condition, 20000);
}

// Splits at newlines and leaves them out. Empty lines in between are kept, but a final newline
// adds none: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline counts too; start then lands one past the end of the text,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The tests use the number of these lines as the number of launches that went on to run, since a
// launch that gives way must not write one.
std::vector<std::string> startupLines(const std::string& log) {
  std::vector<std::string> found;
  for (const auto& line : linesOf(log)) {
    if (line.find(" started on ") != std::string::npos) found.push_back(line);
  }
  return found;
}

struct QuitCase {
  const char* name;
  int signalNumber;
  // GoogleTest finds this friend by argument-dependent lookup and prints the row's name in its
  // messages instead of the raw bytes of the struct.
  friend void PrintTo(const QuitCase& row, std::ostream* out) { *out << row.name; }
};

class ApplicationQuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(ApplicationQuitTest, WritesTheStartupLineHoldsTheLockAndQuitsCleanly) {
  ApplicationRun run;
  QProcess application;
  ASSERT_TRUE(run.start(application, run.environment()));

  ASSERT_TRUE(waitFor([&] { return !startupLines(run.log()).empty(); })) << run.log();
  // Has to be tried while the program is running; after its exit the same call is expected to get
  // the lock.
  const bool lockHeldWhileRunning = !Vorell::tryInstanceLock(run.lockFile()).has_value();
  ::kill(static_cast<pid_t>(application.processId()), GetParam().signalNumber);
  const bool ended = application.waitForFinished(15000);

  const auto lines = startupLines(run.log());
  // Exactly one line is required before lines[0] is read, so an empty list cannot be indexed.
  ASSERT_EQ(lines.size(), 1u) << run.log();
  EXPECT_TRUE(lines[0].ends_with(std::string(" screen(s); ") + Vorell::buildDescription())) << lines[0];
  EXPECT_NE(lines[0].find("   Vorell "), std::string::npos) << lines[0];
  EXPECT_TRUE(lockHeldWhileRunning);
  // Exit status and code mean something only once the process has ended, so a wait that timed out
  // stops the test here.
  ASSERT_TRUE(ended);
  // QProcess reports a process killed by an unhandled signal as CrashExit. NormalExit with code 0
  // therefore shows that the program caught the signal and left by itself.
  EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(application.exitCode(), 0);
  EXPECT_TRUE(Vorell::tryInstanceLock(run.lockFile()).has_value());
  const std::string settings = VorellTest::readFile(run.settingsFile());
  EXPECT_NE(settings.find("\"AppleLanguages\""), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplicationQuitTest,
                         ::testing::Values(QuitCase{"terminated", SIGTERM}, QuitCase{"interrupted", SIGINT}),
                         VorellTest::CaseName{});

// This test plays the running copy: it holds the lock and listens, and the program is the later launch.
TEST(ApplicationProcessTest, ASecondLaunchAsksTheRunningCopyToComeForwardAndEnds) {
  ApplicationRun run;
  run.welcomeOver = false;
  auto lock = Vorell::tryInstanceLock(run.lockFile());
  ASSERT_TRUE(lock && lock->descriptor());
  int requests = 0;
  VorellPlatform::RunningCopyListener listener([&] { ++requests; });
  // The listener must be up before the program starts. With the lock held and nobody answering,
  // the program would go on without the lock, which is the otherProgramHoldsLock case further
  // down.
  ASSERT_TRUE(listener.listen(run.socketPath()));
  QProcess second;

  ASSERT_TRUE(run.start(second, run.environment()));
  // waitForFinished would block this thread without running its event loop, and the listener could
  // not take the request. waitFor keeps the loop going until the program has ended.
  ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }));

  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // The callback runs in this process, so the count needs no file or log: one launch, one request.
  EXPECT_EQ(requests, 1);
  // It gave way before touching anything of the running copy's.
  EXPECT_FALSE(std::filesystem::exists(run.logFile()));
  EXPECT_FALSE(std::filesystem::exists(run.settingsFile()));
}

TEST(ApplicationProcessTest, TwoLaunchesLeaveOneRunning) {
  ApplicationRun run;
  QProcess first;
  ASSERT_TRUE(run.start(first, run.environment()));
  // The first program must be up before the second starts, or it would be chance which of the two
  // gives way.
  ASSERT_TRUE(waitFor([&] { return !startupLines(run.log()).empty(); }));
  // A second launch that went on would write the Japanese list.
  Vorell::Defaults(run.settingsFile().parent_path(), "app.vorell.Vorell").setString("interfaceLanguage", "ja");
  // Read after the language was written, so the text to compare with already holds "ja".
  const std::string settingsBefore = VorellTest::readFile(run.settingsFile());
  QProcess second;

  ASSERT_TRUE(run.start(second, run.environment()));
  // Blocking is fine here, as the running copy that answers is a process of its own and needs
  // nothing from this one's event loop.
  const bool secondEnded = second.waitForFinished(20000);
  // Taken before the terminate below, which would make the answer meaningless.
  const bool firstStillRuns = first.state() == QProcess::Running;
  first.terminate();
  first.waitForFinished(15000);

  ASSERT_TRUE(secondEnded);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(firstStillRuns);
  // Both launches share one log, so a second program that went on would have added its own startup
  // line.
  EXPECT_EQ(startupLines(run.log()).size(), 1u) << run.log();
  // Both programs have ended by now, so the comparison also covers anything the first one wrote
  // while quitting.
  EXPECT_EQ(VorellTest::readFile(run.settingsFile()), settingsBefore);
}

enum class Obstacle { otherProgramHoldsLock, dataFolderIsAFile, noHomeAtAll };

struct ObstacleCase {
  const char* name;
  Obstacle obstacle;
  // Searched for anywhere in the log. The rows end it with a newline, so the program's line has to
  // stop there too.
  const char* errorLine;
  friend void PrintTo(const ObstacleCase& row, std::ostream* out) { *out << row.name; }
};

class ApplicationWithoutLockTest : public ::testing::TestWithParam<ObstacleCase> {};

// Whatever keeps the lock from being made, the program starts and says why in its log.
TEST_P(ApplicationWithoutLockTest, StartsAndSaysWhy) {
  const ObstacleCase& row = GetParam();
  ApplicationRun run;
  // Lives outside the branch so that this process keeps the lock until the test ends. No listener
  // is opened with it, so the program finds the lock held but no running copy.
  std::optional<Vorell::InstanceLock> otherProgram;
  if (row.obstacle == Obstacle::otherProgramHoldsLock) otherProgram = Vorell::tryInstanceLock(run.lockFile());
  if (row.obstacle == Obstacle::dataFolderIsAFile) {
    // Puts a plain file where a folder on the way to the lock should be: for a lock at a/b/lock,
    // the file is a. Opening the lock then fails with ENOTDIR, the error 20 of the expected line.
    VorellTest::writeFile(run.lockFile().parent_path().parent_path(), "not a folder");
  }
  auto environment = run.environment([&](QProcessEnvironment& change) {
    // Both variables have to go, because the data folder falls back to one below HOME when
    // XDG_DATA_HOME is not set.
    if (row.obstacle == Obstacle::noHomeAtAll) {
      change.remove(QStringLiteral("HOME"));
      change.remove(QStringLiteral("XDG_DATA_HOME"));
    }
  });
  QProcess application;

  ASSERT_TRUE(run.start(application, environment));
  // Kept instead of asserted at once, so the program is ended first and the failure message shows
  // its whole log.
  const bool started = waitFor([&] { return !startupLines(run.log()).empty(); });
  application.terminate();
  application.waitForFinished(15000);

  ASSERT_TRUE(started) << run.log();
  EXPECT_NE(run.log().find(row.errorLine), std::string::npos) << run.log();
  EXPECT_EQ(application.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationWithoutLockTest,
    ::testing::Values(
        ObstacleCase{"otherProgramHoldsLock", Obstacle::otherProgramHoldsLock,
                     " ! the lock that keeps a second Vorell out is held, and no Vorell could be found running; "
                     "Vorell goes on without it\n"},
        ObstacleCase{"dataFolderIsAFile", Obstacle::dataFolderIsAFile,
                     " ! the lock that keeps a second Vorell out could not be made (the file could not be opened, "
                     "error 20); Vorell goes on without it\n"},
        ObstacleCase{"noHomeAtAll", Obstacle::noHomeAtAll,
                     " ! the lock that keeps a second Vorell out could not be made (no folder for it could be "
                     "found); Vorell goes on without it\n"}),
    VorellTest::CaseName{});

}  // namespace

// FFmpeg with its codecs and Tesseract with what it brings hold megabytes; a started program
// that has shown no video and read no text has not loaded them.
TEST(ApplicationProcessTest, AStartedProgramHasNotLoadedFFmpegOrTesseract) {
  ApplicationRun run;
  QProcess program;
  ASSERT_TRUE(run.start(program, run.environment()));
  ASSERT_TRUE(waitFor([&] { return !startupLines(run.log()).empty(); })) << run.log();
  // Linux lists here the files mapped into the process, shared libraries included. The list exists
  // only while the process does, so it is read before the terminate.
  std::ifstream maps("/proc/" + std::to_string(program.processId()) + "/maps");
  std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  program.terminate();
  program.waitForFinished(15000);

  // An empty list would pass all the checks below. Qt's core library, which the program must have
  // loaded, proves that there was something to search.
  ASSERT_NE(mapped.find("libQt6Core"), std::string::npos) << "the program's mappings were not read";
  // These are searched as parts of file names, so they match whatever version suffix the library
  // carries.
  for (const char* library : {"libavcodec", "libavformat", "libavutil", "libswscale", "libx264", "libtesseract"}) {
    EXPECT_EQ(mapped.find(library), std::string::npos) << library;
  }
}

// Staged files that killed writers left in the captures folder, old or young, are gone after the
// next start; one a writer still holds open stays.
TEST(ApplicationProcessTest, StartRemovesLeftoversOfInterruptedWrites) {
  ApplicationRun run;
  VorellTest::TemporaryFolder captures;
  // Written before the start, so the program finds the temporary folder as its captures folder
  // when it first reads its settings.
  Vorell::Defaults(run.settingsFolder(), "app.vorell.Vorell").setString("capturesFolder", captures.path().string());
  const auto old = captures.path() / ".vorell-3F2504E0-4F89-11D3-9A0C-0305E82C3301.json";
  const auto young = captures.path() / ".vorell-6BA7B810-9DAD-11D1-80B4-00C04FD430C8.json";
  const auto held = captures.path() / ".vorell-capture-Ab12Cd";
  for (const auto& file : {old, young, held}) VorellTest::writeFile(file, "{}");
  // Only this file is made five minutes old; the young one keeps the present time. Both must go,
  // so age cannot be what decides.
  std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  // This open descriptor is what marks the file as still being written. O_CLOEXEC keeps the
  // started program from inheriting it, and it is closed only after the program has ended.
  const int writer = ::open(held.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  QProcess program;

  ASSERT_TRUE(run.start(program, run.environment()));
  // Waits for the removal itself, since the startup line does not tell whether the folder has been
  // cleared yet.
  const bool removed = waitFor([&] { return !std::filesystem::exists(old) && !std::filesystem::exists(young); });
  program.terminate();
  program.waitForFinished(15000);
  ::close(writer);

  EXPECT_TRUE(removed) << run.log();
  EXPECT_TRUE(std::filesystem::exists(held));
  // The count is two of the three files, so the held one was not counted as removed either.
  EXPECT_TRUE(run.logSays("captures: removed 2 file(s) left by an interrupted write")) << run.log();
}

namespace {

enum class SettingsObstacle {
  fifo,
  linkToDevZero,
  twoMebibyteValidFile,
  oneGibibyteSparseFile,
  numberTooLarge,
  linkLoop,
  directory,
  unparsableFileThatCannotBeMovedAside,
};

struct SettingsFileCase {
  const char* name;
  SettingsObstacle obstacle;
  // What the one line the start writes about the settings file ends with.
  const char* lineTail;
  // Whether the settings of the run cannot be kept, which the user is told on screen.
  bool notKept;
  friend void PrintTo(const SettingsFileCase& row, std::ostream* out) { *out << row.name; }
};

// Returns void because GoogleTest's fatal assertions need it; such a failure leaves this function
// only.
void putInPlace(SettingsObstacle obstacle, const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  // The settings folder may not exist before the first start, and the calls below need it.
  fs::create_directories(file.parent_path());
  switch (obstacle) {
    case SettingsObstacle::fifo:
      // Opening a named pipe for reading normally blocks until a writer comes, so a program that
      // just opened its settings would hang.
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
    case SettingsObstacle::linkToDevZero:
      // Reading from this device never reaches an end.
      fs::create_symlink("/dev/zero", file);
      break;
    case SettingsObstacle::twoMebibyteValidFile:
      // Valid JSON whose padding alone is 2 << 20 = 2,097,152 bytes. Only its size, over the 1 MiB
      // limit, speaks against it.
      VorellTest::writeFile(file,
                            "{\"interfaceLanguage\": \"ja\", \"padding\": \"" + std::string(2 << 20, 'x') + "\"}");
      break;
    case SettingsObstacle::oneGibibyteSparseFile:
      VorellTest::writeFile(file, "{}");
      // Grows the two-byte file to 1,073,741,824 bytes without writing them; the added part reads
      // as zeros and takes hardly any disk space.
      fs::resize_file(file, std::uintmax_t{1} << 30);
      break;
    case SettingsObstacle::numberTooLarge:
      // 1e999 is beyond the largest double, about 1.8e308. The language beside it shows whether
      // the other settings survive.
      VorellTest::writeFile(file, R"({"captureDelay": 1e999, "interfaceLanguage": "de"})");
      break;
    case SettingsObstacle::linkLoop:
      // The two links name each other, so following either never arrives at a file. The targets
      // are bare file names, which are resolved in the folder of the link.
      fs::create_symlink(file.filename().string() + ".other", file);
      fs::create_symlink(file.filename(), file.string() + ".other");
      break;
    case SettingsObstacle::directory:
      fs::create_directory(file);
      break;
    case SettingsObstacle::unparsableFileThatCannotBeMovedAside:
      // A regular file of the kernel's that reads as text and that no one may rename.
      fs::create_symlink("/proc/version", file);
      break;
  }
}

std::vector<std::string> settingsLines(const std::string& log) {
  std::vector<std::string> found;
  for (const auto& line : linesOf(log)) {
    if (line.find(" defaults: ") != std::string::npos) found.push_back(line);
  }
  return found;
}

class ApplicationSettingsFileTest : public ::testing::TestWithParam<SettingsFileCase> {};

// Whatever lies where the settings file should be, the program starts, says so in one line and
// leaves what cannot be a settings file as it was.
TEST_P(ApplicationSettingsFileTest, StartsWithOneLineAboutIt) {
  const SettingsFileCase& row = GetParam();
  ApplicationRun run;
  run.welcomeOver = false;
  putInPlace(row.obstacle, run.settingsFile());
  QProcess application;
  // A start that reads without bound ends here instead of taking the machine's memory.
  application.setChildProcessModifier([] {
    // Soft and hard limit are both 2 << 30 bytes, or 2 GiB. The modifier runs in the child before
    // the program is executed, so the test process itself is not limited.
    const rlimit limit{rlim_t{2} << 30, rlim_t{2} << 30};
    ::setrlimit(RLIMIT_DATA, &limit);
  });

  namespace fs = std::filesystem;
  const auto file = run.settingsFile();
  // Every notice is written to the log too.
  const std::string notice = "The settings file " + file.string() +
                             " cannot be read and is left as it is, so changed settings will not be kept.";
  // Reads the log afresh on each call, so it can serve both as a condition to wait for and as the
  // final count.
  const auto notices = [&] {
    std::size_t count = 0;
    for (const auto& line : linesOf(run.log())) count += line.find(notice) != std::string::npos ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(run.start(application, run.environment()));
  // Where settings cannot be kept, the notice is awaited as well, because it may come after the
  // startup line and ending the program earlier could lose it.
  const bool started = waitFor([&] { return !startupLines(run.log()).empty() && (!row.notKept || notices() > 0); });
  application.terminate();
  application.waitForFinished(15000);

  ASSERT_TRUE(started) << run.log();
  const auto lines = settingsLines(run.log());
  // Exactly one line is allowed, so neither silence nor a repeated complaint passes.
  ASSERT_EQ(lines.size(), 1u) << run.log();
  // Looked for inside the line rather than at its very end, as some of the expected texts, such as
  // "kept as ", are followed by words that vary.
  EXPECT_NE(lines[0].find(row.lineTail), std::string::npos) << lines[0];
  EXPECT_EQ(notices(), row.notKept ? 1u : 0u) << run.log();
  switch (row.obstacle) {
    case SettingsObstacle::fifo:
      EXPECT_TRUE(fs::is_fifo(file));
      break;
    case SettingsObstacle::linkToDevZero:
    case SettingsObstacle::unparsableFileThatCannotBeMovedAside:
    case SettingsObstacle::linkLoop:
      // is_symlink looks at the link and does not follow it, so it also works for the loop, which
      // cannot be followed.
      EXPECT_TRUE(fs::is_symlink(file));
      break;
    case SettingsObstacle::directory:
      EXPECT_TRUE(fs::is_directory(file));
      break;
    case SettingsObstacle::twoMebibyteValidFile:
    case SettingsObstacle::oneGibibyteSparseFile:
      // Set aside whole, and a settings file of the usual size made in its place.
      EXPECT_LT(fs::file_size(file), 4096u);
      break;
    case SettingsObstacle::numberTooLarge: {
      const auto settings = VorellTest::readFile(file);
      // The good setting must be there with its value, and the search relies on one space after
      // the colon. The key of the oversized number must be gone altogether.
      EXPECT_NE(settings.find("\"interfaceLanguage\": \"de\""), std::string::npos) << settings;
      EXPECT_EQ(settings.find("captureDelay"), std::string::npos) << settings;
      break;
    }
  }
}

// The fifo row, for example, expects one log line about a file that is not regular, one notice and
// the pipe still in place. The twoMebibyteValidFile row expects "kept as " in the line, no notice
// and a new file below 4096 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationSettingsFileTest,
    ::testing::Values(
        SettingsFileCase{"fifo", SettingsObstacle::fifo,
                         " is not a regular file; left as it is, settings read as empty and changed only for this run",
                         true},
        SettingsFileCase{"linkToDevZero", SettingsObstacle::linkToDevZero,
                         " is not a regular file; left as it is, settings read as empty and changed only for this run",
                         true},
        SettingsFileCase{"twoMebibyteValidFile", SettingsObstacle::twoMebibyteValidFile,
                         " is larger than a settings file can be (over 1 MiB); kept as ", false},
        SettingsFileCase{"oneGibibyteSparseFile", SettingsObstacle::oneGibibyteSparseFile,
                         " is larger than a settings file can be (over 1 MiB); kept as ", false},
        SettingsFileCase{"numberTooLarge", SettingsObstacle::numberTooLarge,
                         " holds 1 number(s) too large to keep (1e999); dropped them and read the other settings",
                         false},
        SettingsFileCase{"linkLoop", SettingsObstacle::linkLoop,
                         " cannot be read (Too many levels of symbolic links); left as it is, settings read as empty "
                         "and changed only for this run",
                         true},
        SettingsFileCase{"directory", SettingsObstacle::directory,
                         " is not a regular file; left as it is, settings read as empty and changed only for this run",
                         true},
        SettingsFileCase{"unparsableFileThatCannotBeMovedAside", SettingsObstacle::unparsableFileThatCannotBeMovedAside,
                         " is not a settings file and cannot be moved aside (", true}),
    VorellTest::CaseName{});

}  // namespace
