#pragma once

#include "VorellCore/Files/FileStamp.h"
#include "VorellCore/Files/TransactionCalls.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace VorellPlatform {

// A finished movie moved from its staging folder onto its destination, proved by its stamp to
// be the file that was exported.
struct PublishedExport {
  // What the caller asked for, handed back unchanged.
  std::filesystem::path url;
  // Where the movie now is.
  std::filesystem::path destination;
  Vorell::FileStamp published;

  // The file at the destination cannot be shown to be the exported one.
  struct Changed {
    std::string text() const;
    bool operator==(const Changed&) const = default;
  };
  // Why a publication failed: that, or the error number of the move.
  using Failure = std::variant<Changed, int>;

  // Moves `movie` onto `destination`, both in the folders whose descriptors are given (the
  // staging folder and the destination's folder, opened without following links), by one
  // rename that replaces a file already there, and flushes the destination's folder. When that
  // flush fails, a name that was free is given back, so that no name the user was not told of
  // can hold a file a power cut might empty.
  static std::variant<PublishedExport, Failure> publish(
      int movieFolder, const std::filesystem::path& movie, int destinationFolder,
      const std::filesystem::path& destination, const std::filesystem::path& url,
      const Vorell::TransactionCalls& calls = Vorell::TransactionCalls::system());
};

}  // namespace VorellPlatform
