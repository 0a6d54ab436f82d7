#pragma once

#include "VorellPlatform/Media/MovieProbe.h"
#include "VorellPlatform/Recording/HostClock.h"
#include "tests/Support/ColourWindow.h"

#include <QPoint>
#include <QRect>

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <thread>
#include <vector>

namespace VorellTest {

inline void sleepUntilHostSeconds(double seconds) {
  const auto whole = static_cast<time_t>(seconds);
  const timespec until{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

// A window that flashes white and a beep played into the default sound output at the same
// moments of the host clock, each at its own fixed time: the flash when the window turns white,
// the beep where the output's latency says it will be heard.
class FlashAndBeep {
public:
  static constexpr std::uint32_t dark = 0x202020, bright = 0xffffff;
  static constexpr double beepFrequency = 1000;

  struct Plan {
    QRect area;
    // The host time of the first flash.
    double firstSeconds = 0;
    double everySeconds = 1;
    double flashSeconds = 0.2;
    int count = 1;
  };

  explicit FlashAndBeep(Plan plan) : plan_(plan), window_(plan.area, dark) {
    flashing_ = std::thread([this] { flash(); });
    beeping_ = std::thread([this] { beep(); });
  }
  ~FlashAndBeep() {
    stopping_ = true;
    flashing_.join();
    beeping_.join();
  }
  FlashAndBeep(const FlashAndBeep&) = delete;
  FlashAndBeep& operator=(const FlashAndBeep&) = delete;

  bool shown() const { return window_.shown(); }
  bool beeping() const { return beeping_now_; }
  double flashAt(int index) const { return plan_.firstSeconds + index * plan_.everySeconds; }
  // After the last flash and its beep.
  double endSeconds() const { return flashAt(plan_.count - 1) + plan_.flashSeconds; }
  // How late the latest flash so far came onto the screen at most: from its planned moment to
  // the server's answer after the change. A busy machine can show a flash after its beep.
  double worstFlashLateness() const { return worstLateness_; }
  // How often the beep player fell behind its output while beeps were due: a stalled player
  // leaves a beep short or late in what the output played, whatever a recorder does.
  int beepUnderruns() const { return underruns_; }

private:
  void flash() {
    for (int index = 0; index < plan_.count && !stopping_; ++index) {
      sleepUntilHostSeconds(flashAt(index));
      window_.setColour(bright);
      worstLateness_ = std::max(worstLateness_.load(), VorellPlatform::hostSeconds() - flashAt(index));
      sleepUntilHostSeconds(flashAt(index) + plan_.flashSeconds);
      window_.setColour(dark);
    }
  }

  // The beep's sound at a host time: a tone from the flash's moment for as long as it lasts.
  float soundAt(double seconds) const {
    const double since = seconds - plan_.firstSeconds;
    if (since < 0) return 0;
    const auto index = static_cast<int>(std::floor(since / plan_.everySeconds));
    if (index >= plan_.count) return 0;
    const double into = seconds - flashAt(index);
    if (into < 0 || into >= plan_.flashSeconds) return 0;
    return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * beepFrequency * into));
  }

  void beep() {
    constexpr int rate = 48'000, piece = 240;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 1};
    // A tenth of a second ahead: enough that a busy machine does not leave the output hungry.
    pa_buffer_attr buffering{};
    buffering.maxlength = static_cast<std::uint32_t>(-1);
    buffering.tlength = static_cast<std::uint32_t>(rate / 10 * sizeof(float));
    buffering.prebuf = static_cast<std::uint32_t>(-1);
    buffering.minreq = static_cast<std::uint32_t>(piece * sizeof(float));
    buffering.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Vorell tests", PA_STREAM_PLAYBACK, nullptr, "Beeps", &spec, nullptr,
                                      &buffering, &error);
    if (!stream) return;
    beeping_now_ = true;
    std::vector<float> samples(piece);
    // When the output runs dry: the last write's moment plus what was queued ahead of it then.
    double dryAt = -1;
    while (!stopping_ && VorellPlatform::hostSeconds() < endSeconds() + 0.5) {
      const pa_usec_t latency = pa_simple_get_latency(stream, &error);
      const double now = VorellPlatform::hostSeconds();
      if (dryAt >= 0 && now > dryAt && dryAt > plan_.firstSeconds - 0.1 && dryAt < endSeconds()) ++underruns_;
      const double heardAt = now + static_cast<double>(latency) / 1e6;
      for (int index = 0; index < piece; ++index) samples[index] = soundAt(heardAt + static_cast<double>(index) / rate);
      if (pa_simple_write(stream, samples.data(), samples.size() * sizeof(float), &error) < 0) break;
      dryAt = heardAt + static_cast<double>(piece) / rate;
    }
    pa_simple_free(stream);
    beeping_now_ = false;
  }

  Plan plan_;
  ColourWindow window_;
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> beeping_now_ = false;
  std::atomic<double> worstLateness_ = 0;
  std::atomic<int> underruns_ = 0;
  std::thread flashing_;
  std::thread beeping_;
};

// Where the flashes and beeps of a recorded movie stand against each other.
struct FlashesAndBeeps {
  // Movie times of the frames where the window turns bright.
  std::vector<double> flashes;
  // For each flash, the movie time its beep begins at; NaN when no beep was heard near it.
  std::vector<double> beepSeconds;
  // For each flash, how far its beep lies outside the stretch between the last dark frame and
  // the first bright one, where the flash happened: 0 inside it, negative before, positive
  // after; NaN when no beep was heard near it.
  std::vector<double> beepOffsets;

  double worstOffset() const {
    double worst = 0;
    for (const double offset : beepOffsets) worst = std::isnan(offset) ? INFINITY : std::max(worst, std::abs(offset));
    return worst;
  }
};

// Reads the movie's flashes at a point of its picture and looks for each one's beep in a sound
// track, within `around` seconds either side (a quarter of a second unless said; a recording
// whose sound lies further from its picture needs more to be measured at all).
inline FlashesAndBeeps flashesAndBeeps(VorellPlatform::MovieProbe& probe, std::size_t soundTrack, QPoint point,
                                       double around = 0.25) {
  FlashesAndBeeps found;
  std::vector<double> lastDark;
  bool wasBright = false;
  double previous = 0;
  probe.eachFrame([&](double seconds, const QImage& picture) {
    const bool bright = qGray(picture.pixel(point)) > 128;
    if (bright && !wasBright) {
      found.flashes.push_back(seconds);
      lastDark.push_back(previous);
    }
    wasBright = bright;
    previous = seconds;
    return true;
  });
  constexpr int rate = 48'000, window = 48;
  for (std::size_t index = 0; index < found.flashes.size(); ++index) {
    const double flash = found.flashes[index];
    const double from = std::max(0.0, flash - around);
    const auto samples = probe.soundBetween(soundTrack, from, flash + around);
    double offset = NAN, beep = NAN;
    // The first millisecond whose loudest sample passes 0.2 of the beep's 0.5.
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
      float loudest = 0;
      for (std::size_t at = start; at < start + window; ++at) loudest = std::max(loudest, std::abs(samples[at]));
      if (loudest > 0.2f) {
        beep = from + static_cast<double>(start) / rate;
        offset = beep < lastDark[index] ? beep - lastDark[index] : beep > flash ? beep - flash : 0.0;
        break;
      }
    }
    found.beepOffsets.push_back(offset);
    found.beepSeconds.push_back(beep);
  }
  return found;
}

}  // namespace VorellTest
