#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/FolderAccess.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Vorell {

// Whether an edited capture may be saved as a new file under a given name: the new file must
// neither tie itself to the capture's own edits nor pick up edits that belong to another.
// It only looks at the folder; it writes nothing.
namespace CaptureDestination {

struct Refusal {
  enum class Case { nameCannotBeCompared, sharesOriginalEdits, keepsOtherEdits, temporarilyUnavailable };
  Case kind = Case::temporarilyUnavailable;
  std::string file;  // for `nameCannotBeCompared`: the name's last component

  static Refusal nameCannotBeCompared(std::string file) { return {Case::nameCannotBeCompared, std::move(file)}; }
  static Refusal sharesOriginalEdits() { return {Case::sharesOriginalEdits, {}}; }
  static Refusal keepsOtherEdits() { return {Case::keepsOtherEdits, {}}; }
  static Refusal temporarilyUnavailable() { return {Case::temporarilyUnavailable, {}}; }
  bool operator==(const Refusal&) const = default;
};

// None when the edited capture may be saved at the destination.
std::optional<Refusal> refusal(const std::filesystem::path& destination, const std::filesystem::path& original,
                               CaptureItem::Kind kind, const FolderAccess& access = FolderAccess::system());

}  // namespace CaptureDestination
}  // namespace Vorell
