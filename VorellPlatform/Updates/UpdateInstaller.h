#pragma once

#include "VorellCore/Files/TransactionCalls.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Puts a signed release archive in place over the copy that runs.
namespace VorellPlatform::UpdateInstaller {

// How this copy was installed, which decides what an update may do: a prefix the user owns
// (the prefix, the list of installed files and every file on it) is replaced in place; any
// other copy, a package's above all, is only told of.
struct InstalledCopy {
  bool ownPrefix = false;
  std::filesystem::path prefix;
};

// The list of installed files that the install step writes, relative to the prefix.
inline constexpr char installedFilesList[] = "share/vorell/installed-files";

// The copy that runs from the program at this path ("<prefix>/bin/vorell"). A program that the
// package manager's database under the package root lists is a package's, whoever owns it.
InstalledCopy copyOf(const std::filesystem::path& program, const std::filesystem::path& packageRoot = "/");

struct Failure {
  // partlyReplaced: a failed install whose steps could not all be taken back.
  enum class Kind { cutShort, notSigned, unsafe, cannotWrite, partlyReplaced };
  Kind kind;
  std::string detail;
};

// A private folder (0700) inside the prefix for the download; absent when it cannot be made.
std::optional<std::filesystem::path> makeDownloadFolder(const std::filesystem::path& prefix);

// Checks the archive's length, then its Ed25519 signature over the whole file, mapped.
std::optional<Failure> checkArchive(const std::filesystem::path& archive, std::uint64_t length,
                                    QByteArrayView signature, QByteArrayView publicKey);

// Reads every name first and refuses the archive whole when one is absolute, climbs with "..", is
// a link that leads out of the prefix or to a folder (followed through the archive and the
// prefix), or would be written through a link; checks every target's kind and folder before the
// first change; then writes each file beside the one it replaces, flushed to disk, and only when
// all are written renames them over. Nothing is ever written outside the prefix: every folder is
// opened from the prefix's top without following a link. A failure leaves the prefix as it was,
// or says so with `partlyReplaced`.
std::optional<Failure> replaceFromArchive(const std::filesystem::path& archive, const std::filesystem::path& prefix,
                                          const Vorell::TransactionCalls& calls = Vorell::TransactionCalls::system());

}  // namespace VorellPlatform::UpdateInstaller
