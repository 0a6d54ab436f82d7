#pragma once

#include "VorellCore/Files/FileCalls.h"
#include "VorellCore/Files/FileDescriptor.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell {

// The sidecar-file layer: whole, consistent reads of files that other programs may change
// at any moment, snapshots of a capture's candidate names, and what those names hold together.
namespace SidecarFile {

inline constexpr std::int64_t marksCap = 16 * 1024 * 1024;
inline constexpr std::int64_t videoCutsCap = 1024 * 1024;

// One name's state: its whole contents as at one instant, nothing there, or cannot tell.
class Reading {
public:
  enum class Case { contents, absent, unreadable };

  static Reading contents(std::string bytes) { return Reading(Case::contents, std::move(bytes)); }
  static Reading absent() { return Reading(Case::absent, {}); }
  static Reading unreadable() { return Reading(Case::unreadable, {}); }

  Case kind() const { return case_; }
  bool isContents() const { return case_ == Case::contents; }
  // The bytes of a `contents` reading; empty otherwise.
  const std::string& bytes() const { return bytes_; }

  bool operator==(const Reading&) const = default;

private:
  Reading(Case value, std::string bytes) : case_(value), bytes_(std::move(bytes)) {}
  Case case_;
  std::string bytes_;
};

enum class Refusal { conflict };

// ENOENT, ENOTDIR and ENAMETOOLONG mean the name does not exist; any other error may hide one.
bool meansAbsent(int errorNumber);

// One bounded read: opening checks the file, performing reads it whole and checks that it
// stayed the same file with the same status throughout.
class Read {
public:
  Read(std::filesystem::path url, std::int64_t largest, const FileCalls& calls = FileCalls::system());
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  Reading perform();
  // The name's status as this read last saw it; none when the name could not be looked at.
  const std::optional<struct ::stat>& seen() const { return seen_; }

  const std::filesystem::path url;
  const std::int64_t largest;

private:
  const FileCalls& calls_;
  FileDescriptor descriptor_;
  std::optional<struct ::stat> initial_;
  std::optional<struct ::stat> seen_;
  Reading failure_ = Reading::unreadable();
};

// Reads the name whole. A read that finds the file changed or replaced under it (another
// program's staged file renamed into place, say) is made again, a bounded number of times:
// only a name unreadable twice in a row in the same state is unreadable.
Reading read(const std::filesystem::path& url, std::int64_t largest, const FileCalls& calls = FileCalls::system());

// The readings of every candidate name of one capture, each read whole in turn.
struct Snapshot {
  std::vector<std::filesystem::path> urls;
  std::vector<Reading> readings;
  std::int64_t largest = 0;

  // This snapshot when its readings and cap agree with `other`'s (names are not compared, so a
  // capture moved with its sidecars confirms); otherwise the conflict refusal.
  std::variant<Snapshot, Refusal> confirmUnchanged(const Snapshot& other) const;
  bool allAbsent() const;

  bool operator==(const Snapshot&) const = default;
};

// Reads every name; a snapshot during which a name changed is taken again (a bounded number of
// times), so that names caught in the middle of another writer's commit are not read as differing.
Snapshot snapshot(const std::vector<std::filesystem::path>& urls, std::int64_t largest,
                  const FileCalls& calls = FileCalls::system());

// lstat of the path: false only when the name surely does not exist.
bool pathMayExist(const std::filesystem::path& url, const FileCalls& calls = FileCalls::system());

// What the candidate names of one capture hold together.
class Decided {
public:
  enum class Case { contents, differ, absent, unreadable };

  static Decided contents(std::string bytes) { return Decided(Case::contents, std::move(bytes), {}); }
  static Decided differ(std::string first, std::string second) {
    return Decided(Case::differ, std::move(first), std::move(second));
  }
  static Decided absent() { return Decided(Case::absent, {}, {}); }
  static Decided unreadable() { return Decided(Case::unreadable, {}, {}); }

  Case kind() const { return case_; }
  // The agreed bytes of `contents`.
  const std::string& bytes() const { return first_; }
  // The two file names of `differ`.
  const std::string& firstName() const { return first_; }
  const std::string& secondName() const { return second_; }

  bool operator==(const Decided&) const = default;

private:
  Decided(Case value, std::string first, std::string second)
      : case_(value), first_(std::move(first)), second_(std::move(second)) {}
  Case case_;
  std::string first_;
  std::string second_;
};

// Groups the readings by stem (`groupSize` names each, current product word first) and says
// what they hold together.
Decided decide(int groupSize, const std::vector<std::filesystem::path>& urls, const std::vector<Reading>& readings);

}  // namespace SidecarFile
}  // namespace Vorell
