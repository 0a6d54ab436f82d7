#pragma once

#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Marks/PictureGeometry.h"
#include "VorellCore/Sidecars/CaptureDestination.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace Vorell {

// A picture with its marks burnt in, handed out as a new file or to the clipboard. The copy is
// the only way pixels of a capture are ever written, so it refuses the capture's own file and
// any name whose sidecars would mix its edits with the capture's.
namespace PictureCopy {

enum class Format : std::uint8_t { png = 0, jpeg = 1 };

// JPEG when the extension, in lower case, is "jpg" or "jpeg"; PNG for any other or none.
Format formatFor(const std::filesystem::path& destination);

inline constexpr int jpegQuality = 90;

// The flattened picture and its size in points: the crop's size when the edit is cropped,
// else a blank document's size, else the pixels over the picture's scale.
struct Representation {
  QImage image;
  PictureSize points;

  // Pixels per point, as the copy records it.
  double scale() const;
};

// The document's composed picture, checked against its files before and after; drawn from
// what is on show when the document's edits are held only in memory.
std::variant<Representation, EditorError> representation(EditorDocument& document);

// Whether the document's edits can now leave only from memory: its files were changed, replaced
// or lost elsewhere while it held edits it could not keep, so no check against them can pass
// again. A folder that cannot be checked for now is not such a case: the edits are kept when it
// comes back.
bool isHeldOnlyInMemory(const EditorDocument::Inspection& inspection);

// The bytes of the file, recording the resolution so that the copy opens at the same size in
// points; none when the encoder gives nothing.
std::optional<QByteArray> encoded(const Representation& picture, Format format);

// Replaces whatever the name holds by the bytes in one step, as a staged file does; the system's
// reason when it failed.
std::optional<std::string> writeAtomically(const std::filesystem::path& destination, const QByteArray& bytes,
                                           const TransactionCalls& calls = TransactionCalls::system());

// Whether the destination is the document's capture, by any of its names.
bool isOverCapture(const EditorDocument& document, const std::filesystem::path& destination);
// Whether a copy may take the name: asked for the name holding the edits, then the current one.
std::optional<CaptureDestination::Refusal> nameRefusal(const EditorDocument& document,
                                                       const std::filesystem::path& destination);

struct Saved {
  std::string fileName;
  // A recovered edit under review was saved and the document is back to its own files.
  bool returnedToDisk = false;
};
struct OverCapture {};
struct NameRefused {
  CaptureDestination::Refusal refusal;
};
struct Failed {
  KeepingError error;
};
using Outcome = std::variant<Saved, OverCapture, NameRefused, Failed>;

struct Hooks {
  // The refusal sound, made only by the first check against the capture's own file.
  std::function<void()> beep;
  // A seam for tests: runs after the picture was drawn, before it is checked again.
  std::function<void()> afterRendering;
  // The file calls of the copy's write; the system's when none.
  const TransactionCalls* fileCalls = nullptr;
};

// Saves the document's picture as a copy at the destination, after checking the name and the
// document's files before and after drawing it. Nothing is written unless the outcome is Saved.
// Edits held only in memory are saved from what is on show, and their marks, moved with the
// crop, become the copy's own sidecar, so that they stay editable there.
Outcome save(EditorDocument& document, const std::filesystem::path& destination, const Hooks& hooks = {});

// What the user is told of the outcome.
EditorNotice notice(const Outcome& outcome);

}  // namespace PictureCopy
}  // namespace Vorell
