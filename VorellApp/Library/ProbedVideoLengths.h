#pragma once

#include "VorellApp/Library/CaptureTile.h"

#include <QThreadPool>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Vorell {

// Video lengths read from the files' headers, away from the main thread (two files at a time);
// a length is remembered for the file as it was (size and change time), so a tile that scrolls
// back into view does not read the file again.
class ProbedVideoLengths : public VideoLengths {
public:
  ProbedVideoLengths();
  ~ProbedVideoLengths() override;

  void loadLength(const std::filesystem::path& video, std::function<void(std::optional<double>)> found) override;

  // The one the tiles use unless they are given another.
  static ProbedVideoLengths& shared();

private:
  std::optional<std::optional<double>> remembered(const std::string& key);
  void remember(const std::string& key, std::optional<double> seconds);

  QThreadPool readers_;
  std::mutex lock_;
  std::map<std::string, std::optional<double>> lengths_;
};

}  // namespace Vorell
