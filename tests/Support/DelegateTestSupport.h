#pragma once

#include "tests/Support/FakeGlobalKeys.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/CommandParts.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/TemporaryFolder.h"

#include "VorellCore/Defaults/Defaults.h"

#include <memory>
#include <string>
#include <vector>

namespace VorellTest {

// Records what the commands reach, with a state the test sets.
class FakeParts final : public Vorell::CommandParts {
public:
  Vorell::CommandState state;
  bool editorHasSomething = false;
  // One entry for each recorded call, oldest first. Asking for the state or the store, or letting
  // the editor go, adds none.
  std::vector<std::string> calls;

  Vorell::CommandState commandState() const override { return state; }
  void captureImage(bool forcedMarkup) override { calls.push_back(forcedMarkup ? "captureAndMarkUp" : "capture"); }
  void captureAfterDelay() override { calls.push_back("captureAfterDelay"); }
  void grabText() override { calls.push_back("grabText"); }
  void clearRecordingStoppedForQuit() override { calls.push_back("clearRecordingStoppedForQuit"); }
  void recordCommand() override { calls.push_back("recordCommand"); }
  bool showEditor() override {
    calls.push_back("showEditor");
    return editorHasSomething;
  }
  void surfaceQuitBlocker() override { calls.push_back("surfaceQuitBlocker"); }
  void runOpenPanel() override { calls.push_back("runOpenPanel"); }
  void showLibrary() override { calls.push_back("showLibrary"); }
  void openCapturesFolder() override { calls.push_back("openCapturesFolder"); }
  void toggleLauncher() override { calls.push_back("toggleLauncher"); }
  void presentSettingsWindow(bool) override { calls.push_back("presentSettingsWindow"); }
  void beginQuitting() override { calls.push_back("beginQuitting"); }
  void resumeAfterQuitCancelled(const std::function<void(const std::filesystem::path&)>& opener) override {
    calls.push_back("resumeAfterQuitCancelled");
    // Hands over the paths in the order the test listed them. The list is not emptied, so a second
    // call would hand them over again.
    for (const auto& url : heldBackDuringQuit) opener(url);
  }
  std::vector<std::filesystem::path> heldBackDuringQuit;
  Vorell::CaptureStore& store() override { return captures; }
  void openCapture(const std::filesystem::path& file) override {
    // Only the file name is kept, so the entry does not depend on the temporary folder: a path
    // ending in "shots/a.png" gives "openCapture a.png".
    calls.push_back("openCapture " + file.filename().string());
  }
  // What the editor does with a capture about to go to the Trash; unset, it lets it go at once.
  std::function<void(const std::filesystem::path&, Removal, std::function<void(const Vorell::EditorRemovalEnd&)>)>
      editorLetsGo;
  void letEditorGo(const std::filesystem::path& file, Removal removal,
                   std::function<void(const Vorell::EditorRemovalEnd&)> done) override {
    if (editorLetsGo) {
      editorLetsGo(file, std::move(removal), std::move(done));
      return;
    }
    CommandParts::letEditorGo(file, std::move(removal), std::move(done));
  }

  TemporaryFolder capturesFolder;
  // Built from the folder above, so it must stay declared after it.
  Vorell::CaptureStore captures{capturesFolder.path()};
};

class DelegateFixture {
public:
  DelegateFixture() {
    auto made = std::make_unique<FakeParts>();
    // Taken before the move below, which leaves `made` null; from then on the delegate's side owns
    // the parts.
    parts = made.get();
    // The settings name the fake parts' captures folder, so applying them keeps it.
    settings.setCapturesFolder(parts->captures.folder);
    // The welcome has been seen; a test of the first start takes this back.
    settings.setWelcomeReached(-1);
    delegate =
        std::make_unique<Vorell::AppDelegate>(settings, std::move(made), std::make_unique<FakeGlobalKeys>(session));
  }

  FakeGlobalKeys::Shared session;
  TemporaryFolder folder;
  Vorell::SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell")};
  FakeParts* parts = nullptr;
  // Declared last, so it is destroyed first, while the settings, their folder and the key session
  // still exist.
  std::unique_ptr<Vorell::AppDelegate> delegate;
};

}  // namespace VorellTest
