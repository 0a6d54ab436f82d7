/*
 * Tests the log from the text of a single line up to a whole launch of the program. A Logger masks
 * the home folder, escapes the text and hands the line to three places: a system log callback, a
 * ring of recent lines and a LogFile, which moves the earlier run's file aside at its first line.
 * Most tests give the Logger a fixed clock and a temporary folder, so that complete lines can be
 * compared. The process-wide log is tested through its detail switch, and then by starting this
 * same test program again as a child with its own home folder.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Log/LogLine.h"
#include "VorellCore/Log/Logger.h"
#include "VorellCore/Recording/RecordingLog.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "VorellCore/Defaults/Defaults.h"
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

using namespace Vorell;
using VorellTest::readFile;
using VorellTest::TemporaryFolder;
using VorellTest::writeFile;

namespace {

// Splitting drops the line ends, and "a\nb" gives the same two lines as "a\nb\n". A test that
// cares about the final line end has to compare readFile() instead.
std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(readFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value initialisation zeroes the date fields, which are left unset here because only the time
// of day appears in a line.
std::tm clockAt(int hours, int minutes, int seconds) {
  std::tm time{};
  time.tm_hour = hours;
  time.tm_min = minutes;
  time.tm_sec = seconds;
  return time;
}

// ---- Line format ----

TEST(LogLineTest, FormatsTimeMarkAndText) {
  EXPECT_EQ(LogLine::timeText(clockAt(9, 5, 7)), "09:05:07");
  EXPECT_EQ(LogLine::timeText(clockAt(23, 59, 59)), "23:59:59");
  EXPECT_EQ(LogLine::timeText(clockAt(0, 0, 0)), "00:00:00");

  // The mark fills a column of fixed width: a plain line has three spaces where an error has " !
  // ". With the 8 characters of the time, the text starts at offset 11 in both, and later tests
  // cut lines at these offsets.
  EXPECT_EQ(LogLine::compose("09:05:07", LogMark::plain, "command: capture"), "09:05:07   command: capture");
  EXPECT_EQ(LogLine::compose("09:05:07", LogMark::error, "capture: failed"), "09:05:07 ! capture: failed");
}

// The text is built while the case table is made, so the test body only compares strings.
// GoogleTest finds PrintTo through the friend declaration and prints the name instead of the raw
// bytes of the row.
struct DetailCase {
  const char* name;
  std::string text;
  const char* expected;
  friend void PrintTo(const DetailCase& row, std::ostream* out) { *out << row.name; }
};

// The display is fixed at 4, which is where "display 4" in the expected lines comes from.
RecordingOptions recording(QRectF region, PixelSize size, int rate, bool cursor, bool sound, bool microphone) {
  RecordingOptions options;
  options.displayID = 4;
  options.region = region;
  options.outputSize = size;
  options.frameRate = rate;
  options.showsCursor = cursor;
  options.systemAudio = sound;
  options.microphone = microphone;
  return options;
}

class DetailLineTest : public ::testing::TestWithParam<DetailCase> {};

TEST_P(DetailLineTest, BuildsTheLineText) {
  EXPECT_EQ(GetParam().text, GetParam().expected);
}

// The shortcut line counts successes, so 6 with 2 failures reads "4 of 6". Coordinates are cut
// towards zero, neither rounded nor floored: 10.9 becomes 10, 600.99 becomes 600, -3.7 becomes -3
// and -0.5 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, DetailLineTest,
    ::testing::Values(
        DetailCase{"allShortcuts", LogLine::shortcutSetup(6, 0), "shortcuts: 6 of 6 registered"},
        DetailCase{"someShortcutsFailed", LogLine::shortcutSetup(6, 2), "shortcuts: 4 of 6 registered"},
        DetailCase{"recordingFractionsDropped",
                   LogLine::recordingStart(recording({10.9, 20.2, 800.7, 600.99}, {1600, 1200}, 60, true, false, true)),
                   "recording: area 10,20 800x600 points of display 4, video 1600x1200 at 60 fps, pointer true, "
                   "computer's sound false, microphone true"},
        DetailCase{"recordingNegativeOriginTowardsZero",
                   LogLine::recordingStart(recording({-3.7, -0.5, 100, 50}, {200, 100}, 30, false, true, false)),
                   "recording: area -3,0 100x50 points of display 4, video 200x100 at 30 fps, pointer false, "
                   "computer's sound true, microphone false"},
        DetailCase{"windowsLetIn", LogLine::windowsLetIn(2), "recording: 2 window(s) of Vorell's let into the video"}),
    VorellTest::CaseName{});

// ---- One run's log over a folder of the test's own ----

struct SystemLine {
  // The defaulted comparison lets whole vectors of these be compared in one expectation.
  Logger::Level level;
  std::string text;
  bool operator==(const SystemLine&) const = default;
};

class LoggerTest : public ::testing::Test {
protected:
  // Each call stands for one run of the program, with /home/ann as the home folder to mask and a
  // clock that stays at 13:04:05. The callback captures the fixture, so a Logger must not outlive
  // the test. It also takes the mutex, because the test with several writers logs from many
  // threads.
  std::unique_ptr<Logger> launch(std::optional<std::filesystem::path> logFolder) {
    return std::make_unique<Logger>(Logger::Setup{std::move(logFolder), "/home/ann",
                                                  [this](Logger::Level level, const std::string& text) {
                                                    std::lock_guard lock(systemMutex);
                                                    systemLines.push_back({level, text});
                                                  },
                                                  [] { return clockAt(13, 4, 5); }});
  }

  TemporaryFolder folder;
  // Built from folder, so it has to be declared after it. The path is not created here; the Logger
  // has to make both levels itself.
  std::filesystem::path logs = folder / "state" / "vorell";
  std::mutex systemMutex;
  std::vector<SystemLine> systemLines;
};

// The callback gets the text without time or mark, as the level already tells an error from a
// normal line. Ring and file hold the composed line. The check on the raw bytes adds what
// fileLines() cannot see: that the last line is ended too.
TEST_F(LoggerTest, EveryLineGoesMaskedToTheSystemLogTheRingAndTheFile) {
  auto logger = launch(logs);

  logger->log("capture: saved /home/ann/Pictures/Vorell/a.png");
  logger->logError("sidecar: cannot write /home/ann/b.vorell.json");

  std::vector<std::string> expected{"13:04:05   capture: saved ~/Pictures/Vorell/a.png",
                                    "13:04:05 ! sidecar: cannot write ~/b.vorell.json"};
  EXPECT_EQ(logger->recentLines(), expected);
  EXPECT_EQ(fileLines(logs / "vorell.log"), expected);
  EXPECT_EQ(readFile(logs / "vorell.log"), expected[0] + "\n" + expected[1] + "\n");
  EXPECT_EQ(systemLines, (std::vector<SystemLine>{{Logger::Level::normal, "capture: saved ~/Pictures/Vorell/a.png"},
                                                  {Logger::Level::error, "sidecar: cannot write ~/b.vorell.json"}}));
}

TEST_F(LoggerTest, ANameWithAnyControlCharacterIsOneEscapedLine) {
  auto logger = launch(logs);
  std::vector<std::string> expected;

  for (int code = 0; code < 0x20; ++code) {
    // The one-character string keeps code 0 as a real character; joined as a C string it would end
    // the text there.
    logger->log("editor: opened a" + std::string(1, static_cast<char>(code)) + "b.png");
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", code);
    // Newline, carriage return and tab have short escapes, and the other codes use two uppercase
    // hex digits, so code 27 is expected as \x1B.
    std::string shown = code == '\n' ? "\\n" : code == '\r' ? "\\r" : code == '\t' ? "\\t" : escape;
    expected.push_back("13:04:05   editor: opened a" + shown + "b.png");
  }
  // The literal is split because a hex escape takes in every hex digit after it: written in one
  // piece, the b of "b.png" would become part of the number.
  logger->logError(
      "editor: opened a\x7F"
      "b.png");
  expected.push_back("13:04:05 ! editor: opened a\\x7Fb.png");

  EXPECT_EQ(fileLines(logs / "vorell.log"), expected);
  EXPECT_EQ(logger->recentLines(), expected);
  ASSERT_EQ(systemLines.size(), expected.size());
  // Index 10 is the line for code 10, the newline, which shows that the callback also gets the
  // escaped text.
  EXPECT_EQ(systemLines[10].text, "editor: opened a\\nb.png");
}

struct EscapeCase {
  const char* name;
  std::string text;
  std::string logged;
};

class LogEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogEscaping, WritesOneLineOfUTF8ThatReadsBack) {
  const auto& row = GetParam();
  TemporaryFolder folder;
  // The system log callback is left empty here, and the line must still reach the file.
  Logger logger(Logger::Setup{folder / "logs", "/home/ann", {}, [] { return clockAt(1, 2, 3); }});

  logger.log(row.text);

  EXPECT_EQ(LogLine::escaped(row.text), row.logged);
  EXPECT_EQ(readFile(folder / "logs" / "vorell.log"), "01:02:03   " + row.logged + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, LogEscaping,
                         ::testing::Values(EscapeCase{"PlainTextStays", "capture: saved a.png", "capture: saved a.png"},
                                           EscapeCase{"UTF8Stays",
                                                      "editor: opened \xE6\x97\xA5\xE6\x9C\xAC \xC3\xA4.png",
                                                      "editor: opened \xE6\x97\xA5\xE6\x9C\xAC \xC3\xA4.png"},
                                           EscapeCase{"NewlineInAName", "editor: opened name with\nnewline.png",
                                                      "editor: opened name with\\nnewline.png"},
                                           EscapeCase{"BytesThatAreNotUTF8", "editor: opened bad\xFFutf8.png",
                                                      "editor: opened bad\\xFFutf8.png"},
                                           EscapeCase{"CutSequence", "name \xE6\x97", "name \\xE6\\x97"},
                                           EscapeCase{"OverlongSlash",
                                                      "a\xC0\xAF"
                                                      "b",
                                                      "a\\xC0\\xAFb"},
                                           EscapeCase{"Surrogate", "a\xED\xA0\x80", "a\\xED\\xA0\\x80"},
                                           EscapeCase{"NextLineC1",
                                                      "a\xC2\x85"
                                                      "b",
                                                      "a\\u0085b"},
                                           EscapeCase{"LineSeparator",
                                                      "a\xE2\x80\xA8"
                                                      "b\xE2\x80\xA9",
                                                      "a\\u2028b\\u2029"},
                                           EscapeCase{"BackslashDoubled", "a\\nb", "a\\\\nb"},
                                           EscapeCase{"EscapeCharacter", "title \x1B[31mred", "title \\x1B[31mred"}),
                         VorellTest::CaseName{});

TEST_F(LoggerTest, RotatesAtTheFirstLineOfEachLaunch) {
  auto first = launch(logs);
  first->log("run 1 line 1");
  first->log("run 1 line 2");
  ASSERT_NE(first->logFile(), nullptr);
  EXPECT_EQ(first->logFile()->existingFiles(), std::vector<std::filesystem::path>{logs / "vorell.log"});
  // The first run ends before the second begins, as it would with two launches in a row.
  first.reset();

  auto second = launch(logs);
  // Nothing moves before the run's first use of its log.
  EXPECT_EQ(fileLines(logs / "vorell.log").size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(logs / "vorell.previous.log"));
  second->log("run 2 line 1");

  EXPECT_EQ(fileLines(logs / "vorell.previous.log"),
            (std::vector<std::string>{"13:04:05   run 1 line 1", "13:04:05   run 1 line 2"}));
  EXPECT_EQ(fileLines(logs / "vorell.log"), std::vector<std::string>{"13:04:05   run 2 line 1"});
  EXPECT_EQ(second->logFile()->existingFiles(),
            (std::vector<std::filesystem::path>{logs / "vorell.log", logs / "vorell.previous.log"}));
  EXPECT_EQ(second->logFile()->previousLines(80),
            (std::vector<std::string>{"13:04:05   run 1 line 1", "13:04:05   run 1 line 2"}));
  second.reset();

  auto third = launch(logs);
  third->logError("run 3 line 1");

  // Only one earlier run is kept: the third launch replaces run 1's lines with run 2's, and the
  // folder still holds two files.
  EXPECT_EQ(fileLines(logs / "vorell.previous.log"), std::vector<std::string>{"13:04:05   run 2 line 1"});
  EXPECT_EQ(fileLines(logs / "vorell.log"), std::vector<std::string>{"13:04:05 ! run 3 line 1"});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logs), std::filesystem::directory_iterator()), 2);
}

TEST_F(LoggerTest, TheFileStopsAt5000LinesAndTheRingKeepsTheLast300) {
  auto logger = launch(logs);

  for (int line = 1; line <= 5001; ++line) logger->log("line " + std::to_string(line));

  auto lines = fileLines(logs / "vorell.log");
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines.front(), "13:04:05   line 1");
  EXPECT_EQ(lines.back(), "13:04:05   line 5000");
  EXPECT_EQ(logger->logFile()->written(), 5000);
  auto ring = logger->recentLines();
  ASSERT_EQ(ring.size(), 300u);
  EXPECT_EQ(ring.front(), "13:04:05   line 4702");
  EXPECT_EQ(ring.back(), "13:04:05   line 5001");
  EXPECT_EQ(systemLines.size(), 5001u);
  EXPECT_EQ(systemLines.back().text, "line 5001");
}

TEST_F(LoggerTest, After301LinesTheRingHoldsLines2To301) {
  // The ring works without a file. One line over its size pushes out exactly the oldest, so it
  // starts at 301 - 300 + 1 = 2.
  auto logger = launch(std::nullopt);

  for (int line = 1; line <= 301; ++line) logger->log(std::to_string(line));

  auto ring = logger->recentLines();
  ASSERT_EQ(ring.size(), 300u);
  EXPECT_EQ(ring.front(), "13:04:05   2");
  EXPECT_EQ(ring.back(), "13:04:05   301");
}

TEST_F(LoggerTest, DetailLinesOnlyWhileDetailLoggingIsOn) {
  auto logger = launch(logs);
  auto text = LogLine::recordingStart(recording({0, 0, 640, 480}, {1280, 960}, 30, true, false, false));

  // A detail line is dropped before it reaches any of the three places. It does not count as the
  // first use of the log either, so no file appears.
  logger->logDetail(text);
  EXPECT_TRUE(logger->recentLines().empty());
  EXPECT_TRUE(systemLines.empty());
  EXPECT_FALSE(std::filesystem::exists(logs / "vorell.log"));

  logger->setLogsDetails(true);
  logger->logDetail(text);

  auto lines = fileLines(logs / "vorell.log");
  ASSERT_EQ(lines.size(), 1u);
  // The dot follows the blank mark column and belongs to the composed line only. The callback gets
  // the bare text at debug level.
  EXPECT_EQ(lines[0], "13:04:05   \u00B7 " + text);
  EXPECT_EQ(lines[0].rfind("13:04:05   \u00B7 recording: area ", 0), 0u);
  EXPECT_EQ(systemLines, (std::vector<SystemLine>{{Logger::Level::debug, text}}));
}

TEST_F(LoggerTest, ConcurrentWritersLeaveWholeLinesInTheirOrder) {
  auto logger = launch(logs);
  constexpr int threadCount = 8;
  // 8 times 600 makes 4800 lines, below the 5000 at which the file stops, so every line can be
  // expected in it. Raising either number past that limit would break the count.
  constexpr int linesPerThread = 600;

  std::vector<std::thread> writers;
  for (int thread = 0; thread < threadCount; ++thread) {
    writers.emplace_back([&logger, thread] {
      for (int line = 0; line < linesPerThread; ++line) {
        if (line % 2 == 0) {
          logger->log("writer " + std::to_string(thread) + " line " + std::to_string(line));
        } else {
          logger->logError("writer " + std::to_string(thread) + " line " + std::to_string(line));
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();

  const std::regex shape(R"(13:04:05 ([ !]) writer (\d) line (\d+))");
  // A writer not seen yet starts at 0, so each thread's first line must be number 0 and the
  // following ones must come without gaps. Lines of different threads may mix freely.
  std::map<int, int> nextLine;
  auto lines = fileLines(logs / "vorell.log");
  ASSERT_EQ(lines.size(), static_cast<size_t>(threadCount * linesPerThread));
  for (const auto& line : lines) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
    int thread = std::stoi(parts[2]);
    int number = std::stoi(parts[3]);
    EXPECT_EQ(number, nextLine[thread]) << line;
    EXPECT_EQ(parts[1] == "!", number % 2 == 1) << line;
    nextLine[thread] = number + 1;
  }
  auto ring = logger->recentLines();
  // The ring must equal the tail of the file, which holds only if both receive the lines in one
  // common order, even with threads competing.
  EXPECT_TRUE(std::equal(ring.begin(), ring.end(), lines.end() - static_cast<std::ptrdiff_t>(ring.size())));
}

TEST_F(LoggerTest, WithoutALogFolderNothingIsWrittenButTheRingAndSystemLogGetEveryLine) {
  auto logger = launch(std::nullopt);

  logger->log("command: capture");

  EXPECT_EQ(logger->logFile(), nullptr);
  EXPECT_EQ(logger->recentLines(), std::vector<std::string>{"13:04:05   command: capture"});
  EXPECT_EQ(systemLines.size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
            0);
}

TEST_F(LoggerTest, AFolderThatCannotBeMadeKeepsTheRunGoing) {
  // A plain file takes the place of the parent folder, so the log folder below it cannot be
  // created.
  writeFile(folder / "state", "a file where the folder should be");
  auto logger = launch(logs);

  logger->log("one");
  logger->log("two");

  ASSERT_NE(logger->logFile(), nullptr);
  EXPECT_FALSE(logger->logFile()->isOpen());
  // written() counts the lines given to the file, not those that reached the disk: it is 2 here
  // although the file never opened.
  EXPECT_EQ(logger->logFile()->written(), 2);
  EXPECT_EQ(logger->recentLines().size(), 2u);
  EXPECT_EQ(readFile(folder / "state"), "a file where the folder should be");
}

TEST_F(LoggerTest, AFolderRemovedDuringTheRunKeepsTheRunGoing) {
  auto logger = launch(logs);
  logger->log("before");

  std::filesystem::remove_all(logs);
  logger->log("after");

  EXPECT_EQ(logger->recentLines(), (std::vector<std::string>{"13:04:05   before", "13:04:05   after"}));
  EXPECT_EQ(logger->logFile()->written(), 2);
}

// A full disk, made real by a file size limit in a child process.
TEST(LogFileTest, AFullDiskLeavesTheLinesAlreadyWrittenWhole) {
  TemporaryFolder folder;
  LogFile file(folder.path());
  std::vector<std::string> lines;
  // The first ten lines take 25 bytes each with their line end and the next ones 26. Under a limit
  // of 1000 bytes, 38 lines fit, making 250 + 28 * 26 = 978 bytes, and the 39th would cross the
  // limit.
  for (int line = 0; line < 200; ++line) lines.push_back("12:00:00   line number " + std::to_string(line));

  // The size limit applies to a whole process and, with the hard limit lowered too, might not be
  // raised again. The child takes it on, so the test program itself can go on writing files.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // By default this signal ends the process when a write crosses the limit. Ignored, the write
    // fails with an error instead, as it would on a full disk, and the logging code has to cope
    // with it.
    std::signal(SIGXFSZ, SIG_IGN);
    // All 200 lines are offered, though most no longer fit, and the count must still reach 200.
    // The child then leaves through _exit, so it neither runs on into the parent's checks nor
    // repeats the exit handlers it inherited.
    for (const auto& line : lines) file.writeLine(line);
    ::_exit(file.written() == 200 ? 0 : 3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);

  // A child ended by a signal fails here, apart from one that finished with the wrong count and
  // exit code 3.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto bytes = readFile(folder / "vorell.log");
  EXPECT_GT(bytes.size(), 900u);
  EXPECT_LE(bytes.size(), 1000u);
  // Rebuilds the longest run of whole lines that fits in the size found. If part of a line had
  // been left at the end, the file would be longer than this text and the comparison would fail.
  std::string expected;
  for (const auto& line : lines) {
    if (expected.size() + line.size() + 1 > bytes.size()) break;
    expected += line + "\n";
  }
  EXPECT_EQ(bytes, expected);
}

// An empty previousFile means that no earlier run left a log, which must give no lines and no
// failure.
struct PreviousCase {
  const char* name;
  std::optional<std::string> previousFile;
  std::size_t count;
  std::vector<std::string> expected;
  friend void PrintTo(const PreviousCase& row, std::ostream* out) { *out << row.name; }
};

class PreviousLinesTest : public ::testing::TestWithParam<PreviousCase> {};

TEST_P(PreviousLinesTest, GivesTheLastNonEmptyLines) {
  TemporaryFolder folder;
  // Made before the launch, so the rotation turns it into the previous run's file.
  if (GetParam().previousFile) writeFile(folder / "vorell.log", *GetParam().previousFile);

  // Nothing is written through this LogFile, so previousLines() has to find the earlier run's
  // lines without a first writeLine().
  LogFile file(folder.path());

  EXPECT_EQ(file.previousLines(GetParam().count), GetParam().expected);
}

std::string tenLinesWithBlanks() {
  std::string text;
  for (int line = 1; line <= 10; ++line) text += "line " + std::to_string(line) + "\n\n";
  return text;
}

// In the notUtf8 case one bad line empties the whole result, including the valid lines around it.
// A last line without a line end still counts.
INSTANTIATE_TEST_SUITE_P(Cases, PreviousLinesTest,
                         ::testing::Values(PreviousCase{"blankLinesDropped",
                                                        tenLinesWithBlanks(),
                                                        80,
                                                        {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6",
                                                         "line 7", "line 8", "line 9", "line 10"}},
                                           PreviousCase{"lastOnes", tenLinesWithBlanks(), 2, {"line 9", "line 10"}},
                                           PreviousCase{"none", tenLinesWithBlanks(), 0, {}},
                                           PreviousCase{"noFinalLineEnd", "a\nb", 80, {"a", "b"}},
                                           PreviousCase{"utf8", "zo\xC3\xAB\n", 80, {"zo\xC3\xAB"}},
                                           PreviousCase{"notUtf8", "a\n\xFF\xFE\nb\n", 80, {}},
                                           PreviousCase{"missing", std::nullopt, 80, {}}),
                         VorellTest::CaseName{});

TEST(LogFileTest, APreviousFileTooLargeIsReadFromItsEnd) {
  TemporaryFolder folder;
  std::string text;
  // Ends as the number of the last line. The text is made longer than the read cap by more than
  // 1000 bytes, so the read has to begin inside the file.
  int count = 0;
  while (text.size() <= LogFile::previousReadCap + 1000) text += "line " + std::to_string(++count) + "\n";
  writeFile(folder / "vorell.log", text);

  LogFile file(folder.path());
  auto lines = file.previousLines(3);

  EXPECT_EQ(lines, (std::vector<std::string>{"line " + std::to_string(count - 2), "line " + std::to_string(count - 1),
                                             "line " + std::to_string(count)}));
  // The line cut by the read's start is dropped, never shown in part.
  auto lineEndsRead = std::count(text.end() - LogFile::previousReadCap, text.end(), '\n');
  // The first line end in the part read closes the cut line, hence one less. A tail of "e 7\nline
  // 8\nline 9\n" has three line ends but only two whole lines.
  EXPECT_EQ(file.previousLines(1'000'000).size(), static_cast<size_t>(lineEndsRead - 1));
}

// ---- The process's own log ----

TEST(ProcessLogTest, DetailBuildersFollowTheDetailSwitch) {
  // The switch and the recent lines belong to the whole process, and other tests may have logged
  // already. The ring is therefore compared with a copy taken before, not with an empty list.
  setLogsDetailsFlag(false);
  auto before = recentLogLines();

  logRecordingStart(recording({1, 2, 3, 4}, {6, 8}, 30, true, true, true));
  logWindowsLetIn(3);
  logShortcutSetup(6, 1);

  EXPECT_EQ(recentLogLines(), before);

  setLogsDetailsFlag(true);
  EXPECT_TRUE(logsDetailsFlag());
  logRecordingStart(recording({1, 2, 3, 4}, {6, 8}, 30, true, true, true));
  logWindowsLetIn(3);
  logShortcutSetup(6, 1);
  // Switched off again so that later tests in this process do not start with detail lines on.
  setLogsDetailsFlag(false);

  auto lines = recentLogLines();
  // Stops the test before end() - 3 could reach in front of the first line.
  ASSERT_GE(lines.size(), 3u);
  const std::regex time(R"(\d\d:\d\d:\d\d   )");
  std::vector<std::string> texts;
  for (auto line = lines.end() - 3; line != lines.end(); ++line) {
    // The clock is the real one here, so only its shape is checked. The flag ties the match to the
    // start of the line, and the 11 characters matched are those cut off next.
    EXPECT_TRUE(std::regex_search(*line, time, std::regex_constants::match_continuous)) << *line;
    texts.push_back(line->substr(11));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"\u00B7 recording: area 1,2 3x4 points of display 4, video 6x8 at 30 fps, "
                                             "pointer true, computer's sound true, microphone true",
                                             "\u00B7 recording: 3 window(s) of Vorell's let into the video",
                                             "\u00B7 shortcuts: 5 of 6 registered"}));
}

// One launch of the program, run by the test below in a process of its own.
TEST(LogLaunch, WritesAsOneLaunch) {
  // In an ordinary run of all tests this variable is unset and the test skips itself.
  // LogSwitchTest sets it for the child it starts.
  auto launch = qEnvironmentVariable("VORELL_LOG_LAUNCH");
  if (launch.isEmpty()) GTEST_SKIP() << "runs only as a launch started by the log switch test";

  // Setting up has to come before the first log line. In the other mode the first line is logged
  // without any setup.
  if (qEnvironmentVariable("VORELL_LOG_LAUNCH_USE") == QStringLiteral("thisRun")) {
    ASSERT_TRUE(setUpLog(LogFileUse::thisRun));
  }
  log("launch " + launch.toStdString() + " in " + qEnvironmentVariable("HOME").toStdString());
  // A settings file that cannot be read is reported through the log once it is set up.
  auto defaults = Vorell::Defaults::standard();
  std::filesystem::create_directories(defaults->filePath().parent_path());
  // Written before object() asks for a value, so that reading the settings meets the broken text
  // and has an error to report.
  writeFile(defaults->filePath(), "{ not a settings file");
  (void)defaults->object("playsSounds");
  // Once the log is in use, setting it up is refused. This holds in both modes: after an earlier
  // setup and after lines logged without one.
  EXPECT_FALSE(setUpLog(LogFileUse::none));
}

class LogSwitchTest : public ::testing::Test {
protected:
  // Starts this same test program with a filter that leaves only the launch test. The XDG folders
  // are set along with HOME, because values inherited from the user's session would otherwise lead
  // the child out of the temporary folder. A crash returns -1, so it cannot pass for an exit code
  // of 0.
  int runLaunch(const std::string& number, const char* use) {
    auto environment = QProcessEnvironment::systemEnvironment();
    auto home = QString::fromStdString((folder / "home").string());
    environment.insert("HOME", home);
    environment.insert("XDG_STATE_HOME", home + "/.local/state");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("VORELL_LOG_LAUNCH", QString::fromStdString(number));
    environment.insert("VORELL_LOG_LAUNCH_USE", QString::fromLatin1(use));
    // The launch runs its one test whichever shard this process is.
    environment.remove("GTEST_TOTAL_SHARDS");
    environment.remove("GTEST_SHARD_INDEX");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LogLaunch.*")});
    process.waitForFinished(60000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  TemporaryFolder folder;
  // Has to match the XDG_STATE_HOME given to the child, with the program's own folder below it.
  std::filesystem::path logs = folder / "home" / ".local" / "state" / "vorell";
};

TEST_F(LogSwitchTest, OnlyALaunchedApplicationKeepsALogFile) {
  ASSERT_EQ(runLaunch("1", "none"), 0);
  // Without a file log not even the folder may appear. The later launches rely on this too, as
  // launch 2 must find nothing to move aside.
  EXPECT_FALSE(std::filesystem::exists(logs));

  ASSERT_EQ(runLaunch("2", "thisRun"), 0);
  ASSERT_EQ(runLaunch("3", "thisRun"), 0);

  auto current = fileLines(logs / "vorell.log");
  auto previous = fileLines(logs / "vorell.previous.log");
  // Two lines for each launch: its own greeting and the error about the settings file.
  ASSERT_EQ(current.size(), 2u);
  ASSERT_EQ(previous.size(), 2u);
  // Cuts off the 8 characters of the time, which differs from run to run. The home folder in the
  // logged text must have become ~.
  EXPECT_EQ(previous[0].substr(8), "   launch 2 in ~");
  EXPECT_EQ(current[0].substr(8), "   launch 3 in ~");
  // The 47 characters reach to the end of "app.vorell.Vorell"; what follows in the file's name is
  // left open.
  EXPECT_EQ(current[1].substr(8, 47), " ! defaults: ~/.config/vorell/app.vorell.Vorell");
  EXPECT_NE(current[1].find("is not a settings file"), std::string::npos) << current[1];
  // The folder must be open to its owner alone (0700), and the log file must be readable and
  // writable by the owner alone (0600), whatever the user's umask would otherwise allow.
  EXPECT_EQ(std::filesystem::status(logs).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(logs / "vorell.log").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
