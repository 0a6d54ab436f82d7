#pragma once

#include "VorellCore/Files/FileCalls.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/FolderAccess.h"
#include "VorellCore/Sidecars/SidecarFile.h"

#include <QTimeZone>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Vorell {

// The captures folder: where it is, how new captures are named and written so that they
// never land on another file or on edits left behind, how it is listed, and which kind of
// capture a file is.
class CaptureStore {
public:
  // Why an operation stopped.
  struct Failure {
    enum class Case {
      // A system call failed with `errorNumber`.
      posix,
      // The folder scan could not compare names, and no random name was free.
      scan,
      // The folder could not be made; `detail` says why.
      folderNotCreatable,
      // The capture could not be written; `errorNumber` and `detail` say why.
      write,
      // The folder cannot keep captures: it is no folder, or nothing can be written in it.
      folderNotUsable,
    };
    Case kind = Case::posix;
    int errorNumber = 0;
    CaptureSidecars::ScanFailure scan;
    std::string detail;

    static Failure posix(int errorNumber) { return {Case::posix, errorNumber, {}, {}}; }
    static Failure scanFailure(CaptureSidecars::ScanFailure failure) { return {Case::scan, 0, std::move(failure), {}}; }
    bool operator==(const Failure&) const = default;
    // What went wrong, for the user: the system's words where the system failed.
    std::string description() const;
    // The same in the interface language, naming the captures folder with the home
    // folder shown as "~"; what the system said is told in that language too.
    std::string description(InterfaceLanguage language, const std::filesystem::path& captures) const;
  };
  template <typename Value>
  using Result = std::variant<Value, Failure>;

  explicit CaptureStore(std::filesystem::path captures, const FolderAccess& folders = FolderAccess::system())
      : folder(std::move(captures)), folders_(&folders) {}

  std::filesystem::path folder;

  // The user's Pictures folder followed by "Vorell", and the same under the earlier name.
  static std::filesystem::path defaultFolder();
  static std::filesystem::path earlierDefaultFolder();

  // Makes the folder and every missing folder above it; an existing folder is no failure.
  std::optional<Failure> createFolder() const;
  // Whether the folder can keep captures: it is a folder, or the nearest one above it that is
  // there is, and a file can be made in it. Nothing is left behind.
  static std::optional<Failure> checkUsable(const std::filesystem::path& folder,
                                            const TransactionCalls& calls = TransactionCalls::system());

  // A free URL in the folder for a new capture; nothing is created there.
  Result<std::filesystem::path> newCaptureURL(const std::string& base, const std::string& extension,
                                              bool createFolder) const;
  Result<std::filesystem::path> newCaptureURLNow(std::chrono::system_clock::time_point date,
                                                 const std::string& extension) const;
  // Writes PNG data under a new name for the date; no partial file is ever seen under it, and
  // the file and its name are on disk before the name is given out.
  Result<std::filesystem::path> savePNG(std::string_view data, std::chrono::system_clock::time_point date) const;
  // The same under a base name of the caller's (a timestamp name in the caller's time zone),
  // through file calls that tests may replace.
  Result<std::filesystem::path> savePNG(std::string_view data, const std::string& baseName,
                                        const TransactionCalls& calls = TransactionCalls::system()) const;

  // Moves a finished file, written beside its destination, to the name the chooser gives.
  // A file that appears under that name meanwhile is never replaced: the chooser is asked
  // again, and it sees the name taken. The finished file is removed on failure.
  static Result<std::filesystem::path> publish(const std::filesystem::path& finished,
                                               const std::function<Result<std::filesystem::path>()>& chooseURL);

  // Whether a new capture of the kind may not take the URL's name.
  static Result<bool> isNameTaken(const std::filesystem::path& url, bool isVideo,
                                  const FolderAccess& folders = FolderAccess::system());

  // The newest captures, newest first; a missing folder lists nothing.
  Result<std::vector<CaptureItem>> items(std::size_t limit) const;

  static const std::vector<std::string>& imageExtensions();
  static const std::vector<std::string>& videoExtensions();
  // The image types (MIME type names) the image decoder can read, gathered once.
  static const std::set<std::string>& readableImageTypes();

  // By the lower-cased extension alone.
  static std::optional<CaptureItem::Kind> kindOf(const std::filesystem::path& url);
  static bool isVideo(const std::filesystem::path& url);
  // By the extension, else by the type the extension declares when the decoder reads it.
  static std::optional<CaptureItem::Kind> kindByNameOrType(const std::filesystem::path& url);
  // Of the regular file there now; by its contents when its name says nothing.
  static std::optional<CaptureItem::Kind> kindOfFile(const std::filesystem::path& url,
                                                     const FileCalls& calls = FileCalls::system());

  struct ImageType {
    enum class Case { type, none, unreadable };
    Case kind = Case::none;
    std::string name;  // the type when `kind` is `type`
    bool operator==(const ImageType&) const = default;
  };
  // The image type of the first `length` bytes of an open file, read without moving its offset.
  static ImageType imageTypeOfDescriptor(int descriptor, std::int64_t length);

private:
  const FolderAccess* folders_;
};

}  // namespace Vorell
