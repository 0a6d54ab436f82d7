// Shortcut to PNG on disk through the built program, beside ImageMagick's import of the same
// area. Needs an X display as large as the area: run under its own server, for example
//   xvfb-run -a -s "-screen 0 3840x2160x24" build/bench/VorellBenchmarks --benchmark_filter=ByShortcut\|Import
#ifdef VORELL_APP_PROGRAM

#include "tests/Support/ApplicationRun.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkReporting.h"
#include "tests/Support/BenchmarkTiming.h"
#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/X11TestUser.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "VorellCore/Defaults/Defaults.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

using VorellTest::ApplicationRun;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

using Clock = VorellTest::BenchmarkClock;
using VorellTest::millisecondsBetween;
using VorellTest::poll;
using VorellTest::processorMilliseconds;

// One pixel of the root as the server shows it now (0x00RRGGBB at depth 24).
std::optional<std::uint32_t> pixelOnScreen(X11TestClient& user, int x, int y) {
  xcb_connection_t* connection = user.connection();
  auto* reply = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, user.root(), std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
      nullptr);
  if (!reply) return std::nullopt;
  std::optional<std::uint32_t> pixel;
  if (xcb_get_image_data_length(reply) >= 4) {
    std::memcpy(&pixel.emplace(), xcb_get_image_data(reply), 4);
    *pixel &= 0xffffffu;
  }
  std::free(reply);
  return pixel;
}

// A screen-sized picture behind everything, so the PNG holds something to encode: smooth
// colour ramps in 256-pixel tiles, as a desktop picture gives, or noise, the hardest case
// for every writer. It lives in a pixmap, so the server redraws it itself.
class Backdrop {
public:
  enum class Kind { ramps, noise };

  explicit Backdrop(X11TestClient& user, Kind kind = Kind::ramps) : user_(user) {
    xcb_connection_t* connection = user.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    pixmap_ = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap_, screen->root, width_, height_);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap_, 0, nullptr);
    constexpr int rowsPerRequest = 32;
    std::vector<std::uint8_t> rows(std::size_t(width_) * rowsPerRequest * 4);
    std::uint32_t seed = 12345;
    for (int top = 0; top < height_; top += rowsPerRequest) {
      const int count = std::min(rowsPerRequest, height_ - top);
      for (int y = 0; y < count; ++y) {
        for (int x = 0; x < width_; ++x) {
          std::uint8_t* pixel = &rows[(std::size_t(y) * width_ + x) * 4];
          const int row = top + y;
          if (kind == Kind::noise) {
            seed = seed * 1664525u + 1013904223u;
            pixel[0] = std::uint8_t(seed >> 24);
            pixel[1] = std::uint8_t(seed >> 16);
            pixel[2] = std::uint8_t(seed >> 8);
          } else {
            pixel[0] = std::uint8_t((((x >> 8) * 4 + (row >> 8)) * 16 + 15) & 255);
            pixel[1] = std::uint8_t(row & 255);
            pixel[2] = std::uint8_t(x & 255);
          }
          pixel[3] = 0;
        }
      }
      xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, width_, std::uint16_t(count), 0,
                    std::int16_t(top), 0, screen->root_depth, std::uint32_t(std::size_t(width_) * count * 4),
                    rows.data());
    }
    xcb_free_gc(connection, gc);
    window_ = xcb_generate_id(connection);
    const std::uint32_t values[] = {pixmap_, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, width_, height_, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(connection, window_);
    user.waitForServer();
    for (const auto& [x, y] : {std::pair{width_ / 2, height_ - 9}, std::pair{width_ - 9, height_ / 2},
                               std::pair{width_ * 3 / 4, height_ * 3 / 4}, std::pair{width_ - 9, height_ - 9}}) {
      if (const auto colour = pixelOnScreen(user, x, y)) probes_.push_back({x, y, *colour});
    }
  }
  ~Backdrop() {
    xcb_destroy_window(user_.connection(), window_);
    xcb_free_pixmap(user_.connection(), pixmap_);
    user_.waitForServer();
  }
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  xcb_window_t window() const { return window_; }

  // Places far from the pointer's corner, where the overlay shows nothing but the dimmed
  // backdrop, with the backdrop's colour there as the server shows it.
  struct Probe {
    int x = 0;
    int y = 0;
    std::uint32_t colour = 0;
  };
  const std::vector<Probe>& probes() const { return probes_; }

private:
  X11TestClient& user_;
  int width_ = 0;
  int height_ = 0;
  xcb_pixmap_t pixmap_ = XCB_NONE;
  xcb_window_t window_ = XCB_NONE;
  std::vector<Probe> probes_;
};

// Whether a window other than the backdrop covers the whole screen: the selection overlay.
bool overlayIsUp(X11TestClient& user, const Backdrop& backdrop) {
  xcb_connection_t* connection = user.connection();
  auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, user.root()), nullptr);
  if (!tree) return false;
  bool found = false;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int index = 0; index < xcb_query_tree_children_length(tree) && !found; ++index) {
    if (children[index] == backdrop.window()) continue;
    auto* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[index]), nullptr);
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[index]), nullptr);
    found = attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            geometry->width == backdrop.width() && geometry->height == backdrop.height();
    std::free(attributes);
    std::free(geometry);
  }
  std::free(tree);
  return found;
}

// Whether the overlay's dimmed screen is what the server shows: every probe at about half
// its own brightness. Until the overlay's first frame is drawn the probes show the backdrop
// as it is (or, on a window without a background, anything but half of it).
bool dimmedFrameShows(X11TestClient& user, const Backdrop& backdrop) {
  for (const auto& probe : backdrop.probes()) {
    const auto shown = pixelOnScreen(user, probe.x, probe.y);
    if (!shown) return false;
    for (const int shift : {0, 8, 16}) {
      const int original = int((probe.colour >> shift) & 0xff);
      const int now = int((*shown >> shift) & 0xff);
      if (std::abs(now - original / 2) > 3) return false;
    }
  }
  return true;
}

// Another X client needs a display to talk to.
bool hasDisplay(benchmark::State& state) {
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) return true;
  state.SkipWithError("no X display");
  return false;
}

// The backdrop over a screen that holds the area, or none when the benchmark cannot run.
std::unique_ptr<Backdrop> backdropFor(benchmark::State& state, X11TestClient& user, int width, int height,
                                      Backdrop::Kind kind = Backdrop::Kind::ramps) {
  auto backdrop = std::make_unique<Backdrop>(user, kind);
  if (backdrop->width() < width || backdrop->height() < height) {
    state.SkipWithError("the screen is smaller than the area; run under xvfb-run -s \"-screen 0 3840x2160x24\"");
    return nullptr;
  }
  // A probe dark everywhere would look dimmed before the overlay is there.
  const bool probesTell = std::ranges::all_of(backdrop->probes(), [](const Backdrop::Probe& probe) {
    return ((probe.colour >> 16) & 0xff) >= 16 || ((probe.colour >> 8) & 0xff) >= 16 || (probe.colour & 0xff) >= 16;
  });
  if (backdrop->probes().size() != 4 || !probesTell || dimmedFrameShows(user, *backdrop)) {
    std::string why = "the backdrop cannot be read back from the screen; its colours:";
    for (const auto& probe : backdrop->probes()) {
      why += ' ';
      why += std::to_string(probe.colour);
    }
    state.SkipWithError(why.c_str());
    return nullptr;
  }
  return backdrop;
}

// The area a benchmark's first two arguments ask for, a client acting as the user and the
// backdrop behind everything.
struct Stage {
  int width = 0;
  int height = 0;
  std::unique_ptr<X11TestClient> user;
  std::unique_ptr<Backdrop> backdrop;
};

// None, with the benchmark skipped, when it cannot run here.
std::optional<Stage> stageFor(benchmark::State& state, Backdrop::Kind kind = Backdrop::Kind::ramps) {
  if (!hasDisplay(state)) return std::nullopt;
  Stage stage{int(state.range(0)), int(state.range(1)), std::make_unique<X11TestClient>(), nullptr};
  stage.backdrop = backdropFor(state, *stage.user, stage.width, stage.height, kind);
  if (!stage.backdrop) return std::nullopt;
  return stage;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
  return files;
}

// The captures written: the program writes into a hidden file and renames it into place
// when it is complete, so only the final names count.
std::vector<std::filesystem::path> picturesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> pictures;
  for (const auto& file : filesIn(folder)) {
    const std::string name = file.filename().string();
    if (!name.starts_with(".") && file.extension() == ".png") pictures.push_back(file);
  }
  return pictures;
}

// The whole resident memory ("VmRSS"), or one part of it ("RssShmem": shared memory).
double residentMegabytes(qint64 pid, const std::string& part = "VmRSS") {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(part + ":", 0) == 0) return std::stod(line.substr(part.size() + 1)) / 1024.0;
  }
  return 0;
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The built program, with folders of its own, writing captures into a folder without
// opening them.
class CapturingProgram {
public:
  // A second program running beside the first is given a capture shortcut of its own.
  explicit CapturingProgram(Vorell::AfterCapture after = Vorell::AfterCapture::nothing,
                            std::optional<Vorell::KeyCombo> shortcut = std::nullopt)
      : captures_(run_.folder() / "captures"), after_(after) {
    Vorell::SettingsStore settings(std::make_shared<Vorell::Defaults>(run_.settingsFolder(), "app.vorell.Vorell"));
    if (shortcut) settings.setShortcut(*shortcut, Vorell::ShortcutAction::imageCapture);
    settings.setCapturesFolder(captures_);
    settings.setAfterCapture(after);
    settings.setLogsDetails(true);
    combo_ = settings.shortcut(Vorell::ShortcutAction::imageCapture);
  }
  ~CapturingProgram() {
    process_.terminate();
    if (!process_.waitForFinished(15000)) process_.kill();
  }
  CapturingProgram(const CapturingProgram&) = delete;
  CapturingProgram& operator=(const CapturingProgram&) = delete;

  // False, with the benchmark skipped and why, when the program is not ready for captures.
  bool start(benchmark::State& state) {
    if (!run_.start(process_, run_.environment())) {
      state.SkipWithError("the program did not start");
      return false;
    }
    if (!poll([&] { return run_.log().find("shortcuts: ") != std::string::npos; })) {
      state.SkipWithError("the program registered no shortcuts");
      return false;
    }
    return true;
  }

  // Captures a user made before, kept through every capture: `count` pictures of a few bytes
  // each with a marks sidecar, named as the program names them. Made before the program starts.
  void fillFolder(int count) {
    std::filesystem::create_directories(captures_);
    for (int index = 0; index < count; ++index) {
      char stem[64];
      std::snprintf(stem, sizeof stem, "2024-%02d-%02d %02d.%02d.%02d", 1 + index / 1800 % 12, 1 + index / 60 % 28,
                    index / 3600 % 24, index % 60, index / 7 % 60);
      const std::string name = std::string(stem) + " (" + std::to_string(index) + ")";
      std::ofstream(captures_ / (name + ".png")) << "png";
      std::ofstream(captures_ / (name + ".vorell.json")) << "{}";
    }
    keepsEarlierCaptures_ = true;
  }
  // Finds each capture by the log's line, as a program beside a crowded folder is found.
  void findCapturesByLog() { toldByLog_ = true; }

  qint64 pid() const { return process_.processId(); }
  double processorNow() const { return processorMilliseconds(pid()); }

  // When each step of one capture was reached (the overlay is up once its dimmed frame
  // shows), and the program's processor time when it was chosen and when its PNG was there.
  struct Capture {
    Clock::time_point pressed, overlayUp, chosen, written;
    double processorAtChoice = 0, processorAtWritten = 0;
  };

  // The combination pressed, the overlay awaited, the area chosen (a drag from the top-left
  // corner, or F when it is the whole screen), until the PNG of the area is in the captures
  // folder; then, untimed, its notice and a pause, so that the next capture starts afresh.
  // None, with the benchmark skipped and why, when the capture went wrong.
  std::optional<Capture> capture(benchmark::State& state, X11TestClient& user, const Backdrop& backdrop, int width,
                                 int height) {
    auto taken = captureOnce(user, backdrop, width, height);
    if (const auto* failure = std::get_if<std::string>(&taken)) {
      state.SkipWithError(failure->c_str());
      return std::nullopt;
    }
    return std::get<Capture>(taken);
  }

private:
  std::variant<Capture, std::string> captureOnce(X11TestClient& user, const Backdrop& backdrop, int width, int height) {
    const bool wholeScreen = width == backdrop.width() && height == backdrop.height();
    // With the editor on, captures pile up as a user's do; without, only the newest counts.
    if (after_ == Vorell::AfterCapture::nothing && !keepsEarlierCaptures_) {
      for (const auto& file : filesIn(captures_)) std::filesystem::remove(file);
    }
    const std::size_t before = keepsEarlierCaptures_ ? 0 : picturesIn(captures_).size();
    Pointer::moveTo(user, 0, 0);
    Capture capture;
    capture.pressed = Clock::now();
    VorellTest::typeCombination(user, combo_);
    if (!poll([&] { return overlayIsUp(user, backdrop); })) return "no selection overlay came up";
    // The overlay is there for the user once its first frame shows, not when its window maps.
    if (!poll([&] { return dimmedFrameShows(user, backdrop); })) return "the overlay never showed the dimmed screen";
    capture.overlayUp = Clock::now();
    capture.processorAtChoice = processorNow();
    if (wholeScreen) {
      VorellTest::typeCombination(user, Vorell::KeyCombo{Vorell::OverlayKeys::wholeScreen, {}});
    } else {
      Pointer::press(user);
      Pointer::moveTo(user, width / 2, height / 2);
      Pointer::moveTo(user, width, height);
      Pointer::release(user);
    }
    capture.chosen = Clock::now();
    std::filesystem::path written;
    if (keepsEarlierCaptures_ || toldByLog_) {
      // A crowded folder is not listed at every look: the log names each capture once it is written.
      static const std::string line = "capture: written as ";
      std::string log;
      if (!poll([&] { return countOf(log = run_.log(), line) > written_; })) return "no PNG was written";
      capture.written = Clock::now();
      const auto at = log.rfind(line) + line.size();
      written = captures_ / log.substr(at, log.find('\n', at) - at);
    } else {
      if (!poll([&] { return picturesIn(captures_).size() > before; })) return "no PNG was written";
      capture.written = Clock::now();
      auto pictures = picturesIn(captures_);
      std::ranges::sort(pictures, {}, [](const auto& file) { return std::filesystem::last_write_time(file); });
      written = pictures.back();
    }
    capture.processorAtWritten = processorNow();
    const QImage picture(QString::fromStdString(written.string()), "PNG");
    if (picture.width() != width || picture.height() != height) return "the PNG is not the chosen area";
    ++written_;
    // A capture that opens in the editor tells of itself there, not in a "Captured" notice.
    if (after_ == Vorell::AfterCapture::editor) {
      if (!poll([&] { return countOf(run_.log(), " on show with ") >= written_; })) {
        return "the editor did not show the capture";
      }
    } else {
      poll([&] { return countOf(run_.log(), "Captured") >= written_; });
    }
    poll([] { return false; }, 2500);
    return capture;
  }

  ApplicationRun run_;
  std::filesystem::path captures_;
  Vorell::AfterCapture after_;
  Vorell::KeyCombo combo_;
  QProcess process_;
  std::size_t written_ = 0;
  bool keepsEarlierCaptures_ = false;
  bool toldByLog_ = false;
};

// The program waits this long after the overlay closes before it grabs, whatever the machine.
constexpr double settleMilliseconds = 150;

void BM_CaptureByShortcutToPng(benchmark::State& state) {
  const auto stage = stageFor(state);
  if (!stage) return;
  const auto& [width, height, user, backdrop] = *stage;
  CapturingProgram program;
  if (!program.start(state)) return;
  const double processorBefore = program.processorNow();
  std::vector<double> overlayMilliseconds;
  double releaseMilliseconds = 0;
  for (auto _ : state) {
    const auto capture = program.capture(state, *user, *backdrop, width, height);
    if (!capture) break;
    state.SetIterationTime(millisecondsBetween(capture->pressed, capture->written) / 1000);
    overlayMilliseconds.push_back(millisecondsBetween(capture->pressed, capture->overlayUp));
    releaseMilliseconds += millisecondsBetween(capture->chosen, capture->written);
  }
  const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  // The program's own processor time per capture (all its threads, the notices' waits
  // included), and what it keeps resident once the captures are over.
  state.counters["app_cpu_ms_per_capture"] = (program.processorNow() - processorBefore) / iterations;
  VorellTest::setToolProcessorSeconds(state, (program.processorNow() - processorBefore) / 1000);
  poll([] { return false; }, 10000);
  state.counters["resident_mb_10s_after"] = residentMegabytes(program.pid());
  // From the shortcut to the overlay's dimmed screen shown by the server.
  // The mean hides how it spreads: the first captures of a run meet memory the system has not
  // handed out before, the later ones are warm.
  if (!overlayMilliseconds.empty()) {
    state.counters["to_overlay_ms"] = std::accumulate(overlayMilliseconds.begin(), overlayMilliseconds.end(), 0.0) /
                                      double(overlayMilliseconds.size());
    std::ranges::sort(overlayMilliseconds);
    state.counters["to_overlay_median_ms"] = overlayMilliseconds[overlayMilliseconds.size() / 2];
    state.counters["to_overlay_max_ms"] = overlayMilliseconds.back();
  }
  state.counters["choice_to_png_ms"] = releaseMilliseconds / iterations;
  const bool wholeScreen = width == backdrop->width() && height == backdrop->height();
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + (wholeScreen ? " (F)" : " (drag)"));
}

// Whole-screen captures (F to the PNG on disk, the settling wait left out) by a program whose
// captures folder holds 20,000 earlier captures with their sidecars, in turn with the same
// captures by a program with an empty folder, so that both meet the same load. The run fails
// when the full folder's median passes the empty one's by more than a tenth.
void BM_CaptureBesideManyCaptures(benchmark::State& state) {
  const auto stage = stageFor(state);
  if (!stage) return;
  const auto& [width, height, user, backdrop] = *stage;
  if (backdrop->width() != width || backdrop->height() != height) {
    state.SkipWithError("the screen is not of the size asked for");
    return;
  }
  constexpr int earlierCaptures = 10'000;
  CapturingProgram crowded;
  crowded.fillFolder(earlierCaptures);
  const Vorell::KeyCombo usual = Vorell::KeyCombo::imageCaptureDefault;
  CapturingProgram empty(Vorell::AfterCapture::nothing,
                         Vorell::KeyCombo{usual.keyCode, usual.modifiers | Vorell::KeyCombo::Modifiers::shift});
  empty.findCapturesByLog();
  if (!crowded.start(state) || !empty.start(state)) return;
  std::vector<double> crowdedMilliseconds;
  std::vector<double> emptyMilliseconds;
  using Turn = std::pair<CapturingProgram*, std::vector<double>*>;
  std::array<Turn, 2> turns{Turn{&crowded, &crowdedMilliseconds}, Turn{&empty, &emptyMilliseconds}};
  for (auto _ : state) {
    for (auto& [program, times] : turns) {
      const auto capture = program->capture(state, *user, *backdrop, width, height);
      if (!capture) return;
      times->push_back(millisecondsBetween(capture->chosen, capture->written) - settleMilliseconds);
    }
    // Each goes first in every other round.
    std::swap(turns[0], turns[1]);
    state.SetIterationTime(crowdedMilliseconds.back() / 1000);
  }
  std::ranges::sort(crowdedMilliseconds);
  std::ranges::sort(emptyMilliseconds);
  const double crowdedMedian = crowdedMilliseconds[crowdedMilliseconds.size() / 2];
  const double emptyMedian = emptyMilliseconds[emptyMilliseconds.size() / 2];
  state.counters["crowded_median_ms"] = crowdedMedian;
  state.counters["empty_median_ms"] = emptyMedian;
  state.counters["crowded_to_empty"] = crowdedMedian / emptyMedian;
  state.SetLabel(std::to_string(2 * earlierCaptures) + " files beside");
  if (crowdedMedian > 1.1 * emptyMedian) {
    VorellTest::missGoal(state, "F to PNG beside " + std::to_string(2 * earlierCaptures) + " files took " +
                                    VorellTest::figure(crowdedMedian) + " ms against " +
                                    VorellTest::figure(emptyMedian) + " ms in an empty folder");
  }
}

// What the program holds resident as a user leaves it, each figure ten seconds after the last
// thing done: idle after its start, before the editor was ever shown, then after 10 and after 70
// whole-screen captures that each open in the editor, and the peak over the captures. Goals: at
// most 60 MB idle, at most 120 MB with the editor open (the peak too), and as much after 70
// captures as after 10 (within 4 MB).
void BM_ResidentWithTheEditor(benchmark::State& state) {
  const auto stage = stageFor(state);
  if (!stage) return;
  const auto& [width, height, user, backdrop] = *stage;
  if (backdrop->width() != width || backdrop->height() != height) {
    state.SkipWithError("the screen is not of the size asked for");
    return;
  }
  CapturingProgram program(Vorell::AfterCapture::editor);
  if (!program.start(state)) return;
  poll([] { return false; }, 10000);
  const double idle = residentMegabytes(program.pid());
  // The kernel's peak of the resident memory starts again here, so that the peak read at the
  // end is the captures' own: what the program holds just after each one, not ten seconds on.
  std::ofstream clearing("/proc/" + std::to_string(program.pid()) + "/clear_refs");
  clearing << "5" << std::flush;
  const bool peakRestarted = bool(clearing);
  double afterTen = 0;
  int taken = 0;
  for (auto _ : state) {
    const auto capture = program.capture(state, *user, *backdrop, width, height);
    if (!capture) return;
    state.SetIterationTime(millisecondsBetween(capture->pressed, capture->written) / 1000);
    if (++taken == 10) {
      poll([] { return false; }, 10000);
      afterTen = residentMegabytes(program.pid());
    }
  }
  poll([] { return false; }, 10000);
  const double afterAll = residentMegabytes(program.pid());
  const double peak = residentMegabytes(program.pid(), "VmHWM");
  state.counters["idle_mb"] = idle;
  state.counters["after_10_mb"] = afterTen;
  state.counters["after_all_mb"] = afterAll;
  state.counters["peak_mb"] = peak;
  if (!peakRestarted) {
    state.SkipWithError("the kernel's peak of the resident memory cannot be started again here");
    return;
  }
  state.SetLabel(std::to_string(taken) + " captures of " + std::to_string(width) + "x" + std::to_string(height));
  if (idle > 60) {
    VorellTest::missGoal(state, "idle before the editor: " + std::to_string(idle) + " MB");
  } else if (std::max({afterTen, afterAll, peak}) > 120) {
    VorellTest::missGoal(state, "with the editor: " + std::to_string(std::max(afterTen, afterAll)) + " MB, " +
                                    std::to_string(peak) + " MB at the peak");
  } else if (afterAll - afterTen > 4) {
    VorellTest::missGoal(state, "grew by " + std::to_string(afterAll - afterTen) + " MB from 10 captures on");
  }
}

// One run of an outside tool: its time from start to end, the processor time it used (all
// its threads), and whether it ended well.
struct ToolRun {
  double milliseconds = 0;
  double processorMilliseconds = 0;
  bool succeeded = false;
};

ToolRun runTool(const QString& tool, const QStringList& arguments) {
  std::vector<std::string> words{tool.toStdString()};
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  const auto run = VorellTest::runProgram(std::move(words), VorellTest::ProgramErrors::thrownAway);
  return {run.wallSeconds * 1000, run.processorSeconds * 1000, run.succeeded};
}

// An outside tool run once per iteration over the same screen as the program's: it must
// end well and leave a PNG of the area's size, or the run is not counted.
void runCaptureTool(benchmark::State& state, const char* toolName,
                    const std::function<QStringList(int, int, const QString&)>& arguments) {
  const auto stage = stageFor(state);
  if (!stage) return;
  const int width = stage->width;
  const int height = stage->height;
  const QString tool = QStandardPaths::findExecutable(QString::fromUtf8(toolName));
  if (tool.isEmpty()) {
    state.SkipWithError((std::string(toolName) + " is not installed").c_str());
    return;
  }
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("capture.png"));
  double processorMilliseconds = 0;
  for (auto _ : state) {
    QFile::remove(file);
    const ToolRun run = runTool(tool, arguments(width, height, file));
    processorMilliseconds += run.processorMilliseconds;
    state.PauseTiming();
    const bool wrote = run.succeeded && QImage(file, "PNG").size() == QSize(width, height);
    state.ResumeTiming();
    if (!wrote) {
      state.SkipWithError((std::string(toolName) + " failed").c_str());
      break;
    }
  }
  VorellTest::setToolProcessorSeconds(state, processorMilliseconds / 1000);
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

QStringList importArguments(int width, int height, const QString& file) {
  return QStringList{QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                     QStringLiteral("%1x%2+0+0").arg(width).arg(height), file};
}

QStringList scrotArguments(int, int, const QString& file) {
  return QStringList{QStringLiteral("--overwrite"), file};
}

// ImageMagick's import of the same area into a PNG file.
void BM_ImportCropToPng(benchmark::State& state) {
  runCaptureTool(state, "import", importArguments);
}

// scrot's capture of the whole screen into a PNG file, the same picture as the program's F;
// run it on a screen of exactly the area's size.
void BM_ScrotScreenToPng(benchmark::State& state) {
  runCaptureTool(state, "scrot", scrotArguments);
}

// The whole screen taken by the program (F after the shortcut), by scrot and by import, in
// turn in every iteration, so that all three meet the same load. F is pressed once the
// overlay shows, and the program's time runs from F to its PNG with its fixed settling
// wait left out; its processor time is what it
// used over that span. The screen must be exactly the size asked for, for example
//   xvfb-run -a -s "-screen 0 3840x2160x24" build/bench/VorellBenchmarks --benchmark_filter=BesideOtherTools
void BM_WholeScreenBesideOtherTools(benchmark::State& state) {
  const auto kind = Backdrop::Kind(state.range(2));
  state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) +
                 (kind == Backdrop::Kind::noise ? " noise" : " ramps"));
  const auto stage = stageFor(state, kind);
  if (!stage) return;
  const auto& [width, height, user, backdrop] = *stage;
  if (backdrop->width() != width || backdrop->height() != height) {
    state.SkipWithError("the screen is not of the size asked for");
    return;
  }
  const QString scrot = QStandardPaths::findExecutable(QStringLiteral("scrot"));
  const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
  if (scrot.isEmpty() || import.isEmpty()) {
    state.SkipWithError("scrot and ImageMagick's import are needed beside the program");
    return;
  }
  CapturingProgram program;
  if (!program.start(state)) return;
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("capture.png"));
  double programMilliseconds = 0, programProcessor = 0;
  double scrotMilliseconds = 0, scrotProcessor = 0;
  double importMilliseconds = 0, importProcessor = 0;
  for (auto _ : state) {
    const auto capture = program.capture(state, *user, *backdrop, width, height);
    if (!capture) break;
    const double own = millisecondsBetween(capture->chosen, capture->written) - settleMilliseconds;
    state.SetIterationTime(own / 1000);
    programMilliseconds += own;
    programProcessor += capture->processorAtWritten - capture->processorAtChoice;
    for (const auto& [tool, arguments, milliseconds, processor] :
         {std::tuple{scrot, scrotArguments(width, height, file), &scrotMilliseconds, &scrotProcessor},
          std::tuple{import, importArguments(width, height, file), &importMilliseconds, &importProcessor}}) {
      QFile::remove(file);
      const ToolRun run = runTool(tool, arguments);
      if (!run.succeeded || QImage(file, "PNG").size() != QSize(width, height)) {
        state.SkipWithError((tool.toStdString() + " failed").c_str());
        return;
      }
      *milliseconds += run.milliseconds;
      *processor += run.processorMilliseconds;
    }
  }
  const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["app_ms"] = programMilliseconds / iterations;
  state.counters["scrot_ms"] = scrotMilliseconds / iterations;
  state.counters["import_ms"] = importMilliseconds / iterations;
  state.counters["app_to_scrot"] = programMilliseconds / scrotMilliseconds;
  state.counters["app_to_import"] = programMilliseconds / importMilliseconds;
  state.counters["app_cpu_ms"] = programProcessor / iterations;
  VorellTest::setToolProcessorSeconds(state, programProcessor / 1000);
  state.counters["scrot_cpu_ms"] = scrotProcessor / iterations;
  state.counters["import_cpu_ms"] = importProcessor / iterations;
  poll([] { return false; }, 10000);
  state.counters["resident_mb_10s_after"] = residentMegabytes(program.pid());
  state.counters["shared_memory_mb_10s_after"] = residentMegabytes(program.pid(), "RssShmem");
}

}  // namespace

BENCHMARK(BM_ScrotScreenToPng)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_CaptureByShortcutToPng)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_CaptureBesideManyCaptures)
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_ResidentWithTheEditor)->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(70);
BENCHMARK(BM_ImportCropToPng)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_WholeScreenBesideOtherTools)
    ->Args({1920, 1080, int(Backdrop::Kind::ramps)})
    ->Args({1920, 1080, int(Backdrop::Kind::noise)})
    ->Args({3840, 2160, int(Backdrop::Kind::ramps)})
    ->Args({3840, 2160, int(Backdrop::Kind::noise)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

#endif
