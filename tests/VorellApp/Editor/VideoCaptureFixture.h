/*
 * Supplies a video session on a private copy of a one-minute clip. The clip is recorded on first
 * use and shared by the run; each VideoCapture copies it into its own temporary folder, opens a
 * session there, waits for the tracks and, unless told not to, for the proof. Session notices
 * collect in notices until a test replaces onNotice.
 */
#pragma once

#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellPlatform/Media/VideoSession.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/RecordedClip.h"
#include "tests/Support/TemporaryFolder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace VorellTest {

// A minute of 64 × 64 frames with a tone, recorded once for the run by the program's recorder.
inline const std::filesystem::path& minuteClip() {
  // Declared before path because path's initialiser writes into it; both are built once, on the
  // first call.
  static TemporaryFolder folder;
  static const std::filesystem::path path = [] {
    const auto made = folder / "minute.mp4";
    const bool recorded = recordClip(made, 60, QSize(64, 64), [](int index) {
      QImage frame(64, 64, QImage::Format_RGB32);
      // The hue moves by 6 after each 30 frames: frame 95 gives 95 / 30 = 3 and hue 18.
      frame.fill(QColor::fromHsv((index / 30) * 6 % 360, 200, 200));
      return frame;
    });
    EXPECT_TRUE(recorded) << "the minute could not be recorded";
    return made;
  }();
  return path;
}

// A video capture in a folder of its own, opened, loaded and proven as the workbench has it.
struct VideoCapture {
  TemporaryFolder folder;
  std::filesystem::path base = std::filesystem::canonical(folder.path());
  std::filesystem::path media = base / "2025-01-02 10.11.12.mp4";
  std::filesystem::path sidecar = base / "2025-01-02 10.11.12.vorell-video.json";
  std::shared_ptr<VorellPlatform::VideoSession> session;
  std::vector<Vorell::EditorNotice> notices;

  explicit VideoCapture(bool prove = true, VorellPlatform::VideoSession::Hooks hooks = {}) {
    std::filesystem::copy_file(minuteClip(), media);
    auto opened = VorellPlatform::VideoSession::open(Vorell::HeldCaptureFiles(media), std::move(hooks));
    // gtest's ASSERT macros cannot be used in a constructor, so this records a failure and returns
    // with session still null.
    if (!std::holds_alternative<std::shared_ptr<VorellPlatform::VideoSession>>(opened)) {
      ADD_FAILURE() << "the clip does not open";
      return;
    }
    session = std::get<std::shared_ptr<VorellPlatform::VideoSession>>(opened);
    // The handler holds this, so the object must stay where it was built.
    session->onNotice = [this](const Vorell::EditorNotice& notice) { notices.push_back(notice); };
    bool loaded = false;
    session->loadTracks([&](auto) { loaded = true; });
    EXPECT_TRUE(eventually([&] { return loaded; }, 60000));
    if (prove) {
      bool proven = false;
      // The flag tells that an answer came, not what it was.
      session->proveIfNeeded([&](auto) { proven = true; });
      EXPECT_TRUE(eventually([&] { return proven; }, 60000));
    }
  }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(base)) names.insert(entry.path().filename().string());
    return names;
  }

  std::string lastNotice() const { return notices.empty() ? std::string() : notices.back().text; }
};

}  // namespace VorellTest
