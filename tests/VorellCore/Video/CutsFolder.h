#pragma once

#include "VorellCore/Video/HeldCuts.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace VorellTest {

// A folder of its own for one video capture: where its media and its cuts sidecar stand.
struct CutsFolder {
  TemporaryFolder folder;
  std::filesystem::path media = std::filesystem::canonical(folder.path()) / "clip.mp4";
  std::filesystem::path sidecar = std::filesystem::canonical(folder.path()) / "clip.vorell-video.json";

  // The names the folder holds, to see that something wrote nothing.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

// The bytes a cuts sidecar holds for the edit.
inline std::string cutsBytes(const Vorell::VideoEdit& edit) {
  return Vorell::VideoEditStore::encode(edit).value();
}

// Waits on the event loop for an asynchronous operation's answer.
inline std::optional<Vorell::HeldCuts::Error> waitFor(const std::function<void(Vorell::HeldCuts::Done)>& start) {
  bool answered = false;
  std::optional<Vorell::HeldCuts::Error> result;
  start([&](std::optional<Vorell::HeldCuts::Error> error) {
    result = std::move(error);
    answered = true;
  });
  EXPECT_TRUE(eventually([&] { return answered; }, 120000));
  return result;
}

inline std::string textOf(const std::optional<Vorell::HeldCuts::Error>& error) {
  return error ? Vorell::HeldCuts::errorText(*error) : "no error";
}

}  // namespace VorellTest
