#include "VorellPlatform/Desktop/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace VorellPlatform {

namespace {

struct SourceRelease {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceRelease>;

std::string reason(zip_error_t* error) {
  return zip_error_strerror(error);
}

// Unzip gives an entry the modes in the high half of its external attributes; without them
// libzip writes 0666/0777, so every file unpacked would be anyone's to change.
int makePrivate(zip_t* archive, zip_int64_t index, bool folder) {
  const zip_uint32_t mode = folder ? (S_IFDIR | 0700) : (S_IFREG | 0600);
  return zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
}

}  // namespace

ZipOutcome zipInMemory(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  Source target(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!target) {
    std::string text = reason(&error);
    zip_error_fini(&error);
    return ZipOutcome{{}, text};
  }
  // The archive takes a reference; ours keeps the written bytes after closing.
  zip_source_keep(target.get());
  zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(target.get());
    std::string text = reason(&error);
    zip_error_fini(&error);
    return ZipOutcome{{}, text};
  }
  zip_error_fini(&error);
  auto fail = [archive] {
    std::string text = zip_strerror(archive);
    zip_discard(archive);
    return ZipOutcome{{}, text};
  };
  for (const ZipEntry& entry : entries) {
    if (!entry.name.empty() && entry.name.back() == '/') {
      const zip_int64_t index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
      if (index < 0 || makePrivate(archive, index, true) < 0) return fail();
      continue;
    }
    // The bytes are read at closing; the entries outlive it.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (source == nullptr) return fail();
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return fail();
    }
    if (makePrivate(archive, index, false) < 0) return fail();
    // Logs are repetitive text: the fastest level packs them within a few per cent of the
    // default one in a third of the time, and the caller waits.
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) < 0) return fail();
  }
  if (zip_close(archive) < 0) return fail();

  zip_stat_t status;
  zip_stat_init(&status);
  if (zip_source_stat(target.get(), &status) < 0 || (status.valid & ZIP_STAT_SIZE) == 0 ||
      zip_source_open(target.get()) < 0) {
    return ZipOutcome{{}, std::string("the archive could not be read back")};
  }
  std::string bytes(static_cast<std::size_t>(status.size), '\0');
  const zip_int64_t read = zip_source_read(target.get(), bytes.data(), status.size);
  zip_source_close(target.get());
  if (read < 0 || static_cast<zip_uint64_t>(read) != status.size) {
    return ZipOutcome{{}, std::string("the archive could not be read back")};
  }
  return ZipOutcome{std::move(bytes), std::nullopt};
}

}  // namespace VorellPlatform
