#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell {

// Files this program writes beside their final name before moving them into place: staged
// sidecars (".vorell-" + UUID + ".json") and pictures being written (".vorell-capture-" and six
// characters). A writer keeps its file open, with a lock on it, until the file has its name, so
// a file nobody holds open was left by a writer that was killed and is removed at once. Where
// the file system cannot tell that, a file whose lock is free is removed once it is old enough
// that no writer can still be about to take its lock.
namespace StagedLeftovers {

inline constexpr std::chrono::seconds oldest{60};

bool isStagedName(std::string_view name);
// A new name of a capture being written: ".vorell-capture-" and six random letters or digits.
std::string newCaptureName();

// Takes the writer's lock on its open staged file; false where the file system has no locks.
bool holdWhileWriting(int descriptor);

// Removes the folder's staged files whose writers are gone (`now` for the age of files on file
// systems that cannot tell); gives the names removed.
std::vector<std::string> sweep(const std::filesystem::path& folder,
                               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
// The same for names a listing of the folder already found; names of other files are ignored.
std::vector<std::string> sweepNames(const std::filesystem::path& folder, const std::vector<std::string>& names,
                                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
// The same for a reader that lists the folder for its own ends, on a worker thread (Qt's global
// pool) and at most once in `oldest` for each folder in this process, so that a folder of
// leftovers costs no write its time. Whether a sweep was started.
bool sweepNamesNowAndThen(const std::filesystem::path& folder, const std::vector<std::string>& names,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace StagedLeftovers
}  // namespace Vorell
