#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Vorell {

// Where the editor window sends a video capture. This program has no video workbench yet:
// `none()` answers every video with the reason it cannot be shown, and the window reports it
// as it reports any capture that cannot be opened.
class EditorVideos {
public:
  virtual ~EditorVideos() = default;
  // Shows the video; the reason in the interface language when it cannot.
  virtual std::optional<std::string> show(const std::filesystem::path& url) = 0;
  // Chooses the file of the video on show to put on the clipboard (the original, or a saved
  // edited copy) and hands it to `toClipboard`; nothing without a video on show.
  virtual void copyVideoFile(const std::function<void(const std::filesystem::path&)>& toClipboard) = 0;

  static std::shared_ptr<EditorVideos> none();
};

}  // namespace Vorell
