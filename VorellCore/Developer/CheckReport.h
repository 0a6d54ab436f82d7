#pragma once

#include "VorellCore/Files/FileDescriptor.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace Vorell {

// A check's report file, one line per call, from any thread. Each line goes to the file in one
// write as it is said, unbuffered, so the lines said before the process is stopped are in the
// file. A report that cannot be written stays silent: a broken report never stops a check.
class CheckReport {
public:
  // Starts the file empty, replacing what was there.
  explicit CheckReport(const std::filesystem::path& file);
  CheckReport(const CheckReport&) = delete;
  CheckReport& operator=(const CheckReport&) = delete;

  // Writes the text and a line feed; a text with line feeds of its own shows as several lines.
  void say(const std::string& text);

private:
  std::mutex lock_;
  FileDescriptor handle_;
};

}  // namespace Vorell
