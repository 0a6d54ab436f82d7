#pragma once

#include "tests/Support/TemporaryFolder.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <QByteArray>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace VorellTest {

// One entry of a release archive: a folder when the name ends in "/", a link when it has a
// target, else a file with the contents.
struct ReleaseEntry {
  std::string name;
  std::string contents;
  std::string linkTarget;
};

// A gzip-compressed tar of the entries, in their order.
inline QByteArray releaseArchive(const std::vector<ReleaseEntry>& entries) {
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
  for (const ReleaseEntry& entry : entries) {
    archive_entry* header = archive_entry_new();
    archive_entry_set_pathname(header, entry.name.c_str());
    if (entry.name.ends_with('/')) {
      archive_entry_set_filetype(header, AE_IFDIR);
      archive_entry_set_perm(header, 0755);
    } else if (!entry.linkTarget.empty()) {
      archive_entry_set_filetype(header, AE_IFLNK);
      archive_entry_set_symlink(header, entry.linkTarget.c_str());
      archive_entry_set_perm(header, 0777);
    } else {
      archive_entry_set_filetype(header, AE_IFREG);
      archive_entry_set_perm(header, 0755);
      archive_entry_set_size(header, static_cast<la_int64_t>(entry.contents.size()));
    }
    archive_write_header(writer, header);
    if (!entry.contents.empty()) archive_write_data(writer, entry.contents.data(), entry.contents.size());
    archive_entry_free(header);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  return QByteArray(buffer.data(), static_cast<qsizetype>(used));
}

// Every name under the folder (links not followed) with its kind and bytes or link target, and
// its mode when asked.
inline std::map<std::string, std::string> folderSnapshot(const std::filesystem::path& top, bool modes = true) {
  std::map<std::string, std::string> seen;
  for (const auto& item : std::filesystem::recursive_directory_iterator(top)) {
    struct stat status {};
    ::lstat(item.path().c_str(), &status);
    std::string description = modes ? std::to_string(status.st_mode) : "";
    if (S_ISDIR(status.st_mode)) description += "/";
    if (S_ISREG(status.st_mode)) description += ":" + readFile(item.path());
    if (S_ISLNK(status.st_mode)) description += "->" + std::filesystem::read_symlink(item.path()).string();
    seen[item.path().lexically_relative(top).string()] = description;
  }
  return seen;
}

}  // namespace VorellTest
