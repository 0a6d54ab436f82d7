/*
 * Gathers readings of the machine and passes them to formatting functions that make one line of
 * text from them. Nothing is cached, so each call reads the system again.
 */
#include "VorellPlatform/Developer/MachineReadings.h"

#include "VorellCore/Developer/MachineFacts.h"
#include "VorellPlatform/Desktop/HostFacts.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace VorellPlatform {
namespace {

// The start of a /proc file: the lines asked for come first, and no reading grows unbounded.
std::string procStart(const char* path) {
  constexpr std::size_t cap = 64 * 1024;
  std::ifstream in(path, std::ios::binary);
  // Files in /proc report a size of zero, so a fixed buffer is filled and then cut to what was
  // read. A file that does not open gives an empty string.
  std::string text(cap, '\0');
  in.read(text.data(), static_cast<std::streamsize>(cap));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

std::string machineDescription() {
  return Vorell::machineDescriptionText(computerModel(), Vorell::processorNameFromCpuinfo(procStart("/proc/cpuinfo")),
                                        Vorell::memoryBytesFromMeminfo(procStart("/proc/meminfo")), linuxVersionText());
}

std::string loadAverageText() {
  std::array<double, 3> averages{};
  // Fewer than three averages, or -1 on failure, counts as having none.
  if (::getloadavg(averages.data(), 3) != 3) return Vorell::loadAverageTextFrom(std::nullopt);
  return Vorell::loadAverageTextFrom(averages);
}

}  // namespace VorellPlatform
