/*
 * Checks a report that several threads write to, line by line, in one text file. Opening it
 * discards the text of an earlier run, and a report that cannot be opened swallows its lines
 * instead of stopping the caller. Each test reads the file system back to see what arrived.
 */
#include "VorellCore/Developer/CheckReport.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Vorell;
using VorellTest::TemporaryFolder;

namespace {

TEST(CheckReportTest, StartsEmptyOverAnOldReportAndWritesLinesAsSaid) {
  TemporaryFolder folder;
  VorellTest::writeFile(folder / "report.txt", "an old run\n");

  CheckReport report(folder / "report.txt");
  report.say("first");
  report.say("");
  report.say("two\nlines");
  // Read while the report is still alive, so the lines must reach the file without help from its
  // destructor.
  const std::string beforeRelease = VorellTest::readFile(folder / "report.txt");

  EXPECT_EQ(beforeRelease, "first\n\ntwo\nlines\n");
}

TEST(CheckReportTest, InAMissingFolderWritesNothingAndGoesOn) {
  TemporaryFolder folder;

  CheckReport report(folder / "gone" / "report.txt");
  report.say("lost");

  EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

TEST(CheckReportTest, LinesFromEightThreadsStayWhole) {
  TemporaryFolder folder;
  CheckReport report(folder / "report.txt");
  constexpr int threads = 8;
  constexpr int linesEach = 500;
  // Long lines, so that a torn write would show inside one.
  const std::string body(300, 'x');

  std::vector<std::thread> sayers;
  for (int thread = 0; thread < threads; ++thread) {
    // The thread number is captured by value because the loop changes it; report and body are
    // shared and must outlive the join below.
    sayers.emplace_back([&report, &body, thread] {
      for (int line = 0; line < linesEach; ++line) {
        report.say(std::to_string(thread) + " " + std::to_string(line) + " " + body);
      }
    });
  }
  for (auto& sayer : sayers) sayer.join();

  std::istringstream text(VorellTest::readFile(folder / "report.txt"));
  std::set<std::string> seen;
  std::string line;
  int count = 0;
  while (std::getline(text, line)) {
    ++count;
    std::istringstream fields(line);
    int thread = -1, index = -1;
    std::string rest;
    fields >> thread >> index >> rest;
    EXPECT_EQ(rest, body) << "line " << count << " is torn: " << line.substr(0, 40);
    // The set finds what the count cannot: one line lost and another written twice still makes
    // 4000 lines, but only 3999 different pairs.
    seen.insert(std::to_string(thread) + " " + std::to_string(index));
  }
  EXPECT_EQ(count, threads * linesEach);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * linesEach));
}

}  // namespace
