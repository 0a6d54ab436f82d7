#pragma once

#include "VorellCore/Files/TransactionCalls.h"
#include "tests/Support/FailingCalls.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VorellTest {

// One step of a staged write failing, and how the write ends: whether the new file took the
// name, and whether the write was then called done.
struct FailingStep {
  const char* name;
  const char* step;
  int error;
  bool moved;
  bool done;
};

// Every step of staging a file and moving it into place, failing in turn; the first fails none.
inline const std::vector<FailingStep>& everyFailingStep() {
  static const std::vector<FailingStep> steps{
      {"nothingFails", "", 0, true, true},
      {"createFails", "create", EACCES, false, false},
      {"diskFull", "write", ENOSPC, false, false},
      {"writeTakesNothing", "write nothing", EIO, false, false},
      {"flushFails", "fsync file", EIO, false, false},
      {"closeFails", "close", EIO, false, false},
      {"renameFails", "rename", EXDEV, false, false},
      {"folderCannotBeOpened", "open folder", EACCES, true, false},
      {"folderFlushFails", "fsync folder", EIO, true, false},
      {"folderCannotBeFlushedHere", "fsync folder", EINVAL, true, true},
  };
  return steps;
}

// A writer of the file `name` in a folder: what the user is told when it fails, none when it is
// saved.
using FolderWriter =
    std::function<std::optional<std::string>(const std::filesystem::path& folder, const Vorell::TransactionCalls&)>;

// Runs the writer with each step failing in turn, onto a free name, a name holding an old file and
// a link to a file kept in another folder, and checks what a user relies on: the old file or the
// whole new one, a link left as it was, a free name taken only by a file called saved, the
// system's reason when it failed, and no staged file left in either folder.
inline void expectOldOrNewWhateverFails(const std::string& name, const FolderWriter& write) {
  namespace fs = std::filesystem;
  std::string fresh;
  {
    TemporaryFolder reference;
    fs::create_directory(reference / "place");
    ASSERT_EQ(write(reference / "place", Vorell::TransactionCalls::system()), std::nullopt);
    fresh = readFile(reference / "place" / name);
    ASSERT_FALSE(fresh.empty());
  }
  const auto namesIn = [](const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  };
  for (const FailingStep& step : everyFailingStep()) {
    for (const char* kind : {"free", "taken", "link"}) {
      SCOPED_TRACE(std::string(step.name) + " onto a " + kind + " name");
      TemporaryFolder root;
      const auto place = root / "place";
      const auto elsewhere = root / "elsewhere";
      fs::create_directory(place);
      fs::create_directory(elsewhere);
      const std::string how = kind;
      if (how == "taken") writeFile(place / name, "old");
      if (how == "link") {
        writeFile(elsewhere / name, "old");
        fs::create_symlink(elsewhere / name, place / name);
      }
      const FailingCalls calls(step.step, step.error);

      const auto told = write(place, calls);

      if (step.done) {
        EXPECT_EQ(told, std::nullopt);
      } else if (told) {
        EXPECT_NE(told->find(std::strerror(step.error)), std::string::npos) << *told;
      } else {
        ADD_FAILURE() << "called saved";
      }
      const auto file = how == "link" ? elsewhere / name : place / name;
      if (how == "free" && !step.done) {
        EXPECT_FALSE(fs::exists(file));
      } else {
        EXPECT_TRUE(readFile(file) == (step.moved ? fresh : "old"));
      }
      if (how == "link") EXPECT_TRUE(fs::is_symlink(place / name));
      const bool named = how != "free" || step.done;
      EXPECT_EQ(namesIn(place), named ? std::set<std::string>{name} : std::set<std::string>{});
      EXPECT_EQ(namesIn(elsewhere), how == "link" ? std::set<std::string>{name} : std::set<std::string>{});
    }
  }
}

}  // namespace VorellTest
