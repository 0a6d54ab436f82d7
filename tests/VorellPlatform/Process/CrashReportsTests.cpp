#include "VorellPlatform/Process/CrashReports.h"

#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

// Puts a folder first on PATH while it lives.
class PathGiven {
public:
  explicit PathGiven(const std::string& path) {
    // The value is copied before setenv, which may overwrite what getenv points to. An unset PATH
    // gives null, which a string cannot be assigned from.
    if (const char* now = std::getenv("PATH")) previous_ = now;
    setenv("PATH", path.c_str(), 1);
  }
  ~PathGiven() { setenv("PATH", previous_.c_str(), 1); }
  PathGiven(const PathGiven&) = delete;
  PathGiven& operator=(const PathGiven&) = delete;

private:
  std::string previous_;
};

// A coredumpctl that knows three crashes of ours and one of another program, and tells the
// arguments it was given for "info".
void writeStandIn(const std::filesystem::path& folder) {
  const std::filesystem::path program = folder / "coredumpctl";
  VorellTest::writeFile(program, R"(#!/bin/sh
for argument in "$@"; do
  case "$argument" in
    list) cat <<'LIST'
[{"time":1746267300000000,"pid":303,"uid":0,"gid":0,"sig":11,"corefile":"present","exe":"/usr/bin/vorell","size":10},
 {"time":1746267100000000,"pid":101,"uid":0,"gid":0,"sig":6,"corefile":"present","exe":"/usr/bin/vorell","size":10},
 {"time":1746267400000000,"pid":404,"uid":0,"gid":0,"sig":11,"corefile":"present","exe":"/usr/bin/gimp","size":10},
 {"time":1746267200000000,"pid":202,"uid":0,"gid":0,"sig":11,"corefile":"present","exe":"/usr/local/bin/vorell","size":10}]
LIST
      exit 0;;
    info) echo "info asked with: $*"; exit 0;;
  esac
done
exit 1
)");
  // A search along PATH passes over a file that is not executable.
  chmod(program.c_str(), 0755);
}

TEST(CrashReportsTest, ListsOnlyThisProgramsCrashesFromCoredumpctlNewestLast) {
  VorellTest::TemporaryFolder folder;
  writeStandIn(folder.path());
  // The system folders stay on PATH because the script itself runs cat.
  PathGiven path(folder.path().string() + ":/usr/bin:/bin");

  const auto crashes = VorellPlatform::crashReportFiles();
  const auto text = crashes.empty() ? std::nullopt : VorellPlatform::crashReportText(crashes.back());

  // The list comes as 303, 101, 404, 202: the other program's 404 is dropped and the rest are
  // sorted by time.
  ASSERT_EQ(crashes.size(), 3u);
  EXPECT_EQ(crashes[0].pid, 101);
  EXPECT_EQ(crashes[1].pid, 202);
  EXPECT_EQ(crashes[2].pid, 303);
  EXPECT_LT(crashes[1].fileName, crashes[2].fileName);
  ASSERT_TRUE(text.has_value());
  // The listed time is in microseconds: 1746267300000000 becomes 1746267300 seconds.
  EXPECT_NE(text->find("--since=@1746267300"), std::string::npos) << *text;
  EXPECT_NE(text->find("info 303"), std::string::npos) << *text;
}

TEST(CrashReportsTest, WithoutCoredumpctlThereAreNone) {
  VorellTest::TemporaryFolder folder;
  PathGiven path(folder.path().string());

  EXPECT_TRUE(VorellPlatform::crashReportFiles().empty());
}

}  // namespace
