#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace Vorell {

class EditorLeavePrompt;
class EditorWindowController;

// How the editor asks the user anything while leaving a capture: the leave prompt, the place
// for a copy, and bringing an editor window forward. Replaceable as a whole, so that tests and
// other runs answer in their own way.
struct EditorRecoveryInteraction {
  using Chosen = std::function<void(std::optional<std::filesystem::path>)>;

  // Shows the prompt for the editor window.
  std::function<void(const std::shared_ptr<EditorLeavePrompt>&, QWidget*)> present;
  // Lets the user choose where a copy of the capture goes; none when the choice was cancelled.
  std::function<void(const std::filesystem::path& capture, bool isVideo, QWidget* window, Chosen chosen)> destination;
  // Brings an editor window forward; true keeps the frame a rebuilt window was given.
  std::function<void(EditorWindowController&, bool keepFrame)> presentEditor;

  static EditorRecoveryInteraction standard();

  // The name first proposed for a copy: the capture's name without its extension and the
  // copy's suffix in the interface language.
  static QString proposedCopyName(const std::filesystem::path& capture, bool isVideo);
};

}  // namespace Vorell
