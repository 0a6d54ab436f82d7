/*
 * Runs small shell scripts through runIsolated and checks that a child gets a private copy of the
 * settings in a tree of its own, that its exit status comes back, and when its tree is removed.
 * The scripts report through a file outside the tree, which therefore outlives it. The last test
 * checks that ordinary command lines start no such run.
 */
#include "VorellPlatform/Developer/IsolatedRun.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using VorellTest::TemporaryFolder;

namespace {

// A user's settings folder, a place for the runs' trees, and what a child tells back.
struct Outer {
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  TemporaryFolder folder;
  std::filesystem::path settings = folder / "settings";
  std::filesystem::path trees = folder / "trees";
  std::filesystem::path told = folder / "told";
  Outer() {
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(trees);
    VorellTest::writeFile(settings / "app.vorell.Vorell.json", "{\"showsLauncher\":true}");
  }
  int run(const std::string& script, bool keep = false) const {
    // After sh -c and the script, the next argument becomes $0 and the one after it $1, so scripts
    // find the report file as $1.
    return VorellPlatform::runIsolated({"/bin/sh", {"sh", "-c", script, "sh", told.string()}, settings, trees, keep});
  }
  // Counts the direct entries of the folder, one for each run whose tree is still there.
  std::size_t treesLeft() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(trees), {}));
  }
};

TEST(IsolatedRunTest, TheChildWorksOnAPrivateCopyOfTheSettings) {
  Outer outer;

  // Writes three things to the report: the mode of the folder above HOME, the copied settings, and
  // "in" or "out" for each of three XDG folders, depending on whether it lies under HOME. The
  // extra echo ends the settings line, as the file has no newline of its own. Last, the script
  // overwrites its copy, which must not reach the user's file.
  const int status = outer.run(
      "stat -c %a \"$HOME/..\" > \"$1\"; cat \"$XDG_CONFIG_HOME/vorell/app.vorell.Vorell.json\" >> \"$1\"; "
      "echo >> \"$1\"; for d in \"$XDG_STATE_HOME\" \"$XDG_DATA_HOME\" \"$XDG_CACHE_HOME\"; do "
      "case \"$d\" in \"$HOME\"/*) printf in >> \"$1\";; *) printf out >> \"$1\";; esac; done; "
      "echo '{}' > \"$XDG_CONFIG_HOME/vorell/app.vorell.Vorell.json\"");

  EXPECT_EQ(status, 0);
  EXPECT_EQ(VorellTest::readFile(outer.told), "700\n{\"showsLauncher\":true}\nininin");
  EXPECT_EQ(VorellTest::readFile(outer.settings / "app.vorell.Vorell.json"), "{\"showsLauncher\":true}");
  EXPECT_EQ(outer.treesLeft(), 0u);
}

TEST(IsolatedRunTest, AChildKilledMidRunLeavesTheUsersSettingsAsTheyWere) {
  Outer outer;

  // $$ is the shell's own process id. SIGKILL cannot be caught, so the child has no chance to tidy
  // up after changing its settings.
  const int status =
      outer.run("echo '{\"showsLauncher\":false}' > \"$XDG_CONFIG_HOME/vorell/app.vorell.Vorell.json\"; kill -9 $$");

  // Death by a signal is reported the way shells do it, as 128 plus the signal number, here 137.
  EXPECT_EQ(status, 128 + 9);
  EXPECT_EQ(VorellTest::readFile(outer.settings / "app.vorell.Vorell.json"), "{\"showsLauncher\":true}");
  // Kept for a look at what the run left.
  EXPECT_EQ(outer.treesLeft(), 1u);
}

struct StatusCase {
  const char* name;
  int status;
  bool keep;
  std::size_t treesLeft;
  friend void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }
};

class IsolatedRunStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(IsolatedRunStatusTest, RelaysTheExitStatusAndRemovesTheTreeOnlyAfterZero) {
  Outer outer;

  const int status = outer.run("exit " + std::to_string(GetParam().status), GetParam().keep);

  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(outer.treesLeft(), GetParam().treesLeft);
}

// A tree goes only when the status is 0 and keeping was not asked for. Statuses 3 and 4 leave it
// in place even with keep false.
INSTANTIATE_TEST_SUITE_P(Cases, IsolatedRunStatusTest,
                         ::testing::Values(StatusCase{"done", 0, false, 0}, StatusCase{"doneAndKept", 0, true, 1},
                                           StatusCase{"stalled", 3, false, 1}, StatusCase{"hungQuit", 4, false, 1}),
                         VorellTest::CaseName{});

TEST(IsolatedRunTest, OnlyHarnessRunsOutsideAChildRunAgain) {
  EXPECT_EQ(VorellPlatform::runAgainIsolatedWhenAsked({"vorell", "--language", "de"}), std::nullopt);
  EXPECT_EQ(VorellPlatform::runAgainIsolatedWhenAsked({"vorell", "--check-permission"}), std::nullopt);
}

}  // namespace
