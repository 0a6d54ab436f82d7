// Release of the drag to the text on the clipboard, through the built program, beside the
// tesseract command reading the same picture with the same languages in the same run. Needs
// an X display of 1920x1080:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/VorellBenchmarks --benchmark_filter=TextCapture
#ifdef VORELL_APP_PROGRAM

#include "tests/Support/ApplicationRun.h"
#include "tests/Support/BenchmarkTiming.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/TextPage.h"
#include "tests/Support/X11TestUser.h"
#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellPlatform/Text/TesseractRecognizer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

using Clock = VorellTest::BenchmarkClock;
using VorellTest::millisecondsBetween;
using VorellTest::processorMilliseconds;

// Text capture waits longer than a picture: the reading itself may take seconds.
template <typename Condition>
bool poll(Condition condition) {
  return VorellTest::poll(condition, 30000);
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
  auto* reply = xcb_intern_atom_reply(connection,
                                      xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

// The page of text behind everything, in a pixmap the server redraws itself, and a window of
// the benchmark's own that takes the clipboard before each capture, so that the program's
// copy shows as a new owner.
class Stage {
public:
  explicit Stage(X11TestClient& user) : user_(user) {
    xcb_connection_t* connection = user.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    const QImage& page = VorellTest::textPage().image;
    if (width_ != page.width() || height_ != page.height()) return;
    pixmap_ = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap_, screen->root, width_, height_);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap_, 0, nullptr);
    constexpr int rowsPerRequest = 32;
    for (int top = 0; top < height_; top += rowsPerRequest) {
      const int count = std::min(rowsPerRequest, height_ - top);
      xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, width_, std::uint16_t(count), 0,
                    std::int16_t(top), 0, screen->root_depth, std::uint32_t(page.bytesPerLine() * count),
                    page.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
    window_ = xcb_generate_id(connection);
    const std::uint32_t values[] = {pixmap_, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, width_, height_, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(connection, window_);
    marker_ = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, marker_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    clipboard_ = atomNamed(connection, "CLIPBOARD");
    // The changes of the clipboard's owner come as events on a connection of their own.
    watch_ = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(watch_, &xcb_xfixes_id);
    if (!fixes || !fixes->present) return;
    selectionNotify_ = std::uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    std::free(xcb_xfixes_query_version_reply(watch_, xcb_xfixes_query_version(watch_, 5, 0), nullptr));
    xcb_xfixes_select_selection_input(watch_, screen->root, clipboard_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(watch_);
    user.waitForServer();
    ready_ = true;
  }
  ~Stage() {
    if (watch_) xcb_disconnect(watch_);
    if (!ready_) return;
    xcb_destroy_window(user_.connection(), window_);
    xcb_destroy_window(user_.connection(), marker_);
    xcb_free_pixmap(user_.connection(), pixmap_);
    user_.waitForServer();
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  bool ready() const { return ready_; }

  // Takes the clipboard, and forgets the changes of owner told so far.
  void takeClipboard() {
    xcb_set_selection_owner(user_.connection(), marker_, clipboard_, XCB_CURRENT_TIME);
    user_.waitForServer();
    std::free(xcb_get_input_focus_reply(watch_, xcb_get_input_focus(watch_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) std::free(event);
  }
  // Sleeps until the server tells of another owner of the clipboard: a loop asking the
  // server would take processor time from the program measured, which shares it on a
  // loaded machine. False after the time given.
  bool waitForAnotherOwner(std::chrono::milliseconds longest) {
    const auto deadline = Clock::now() + longest;
    if (clipboardTakenByAnother()) return true;
    while (Clock::now() < deadline) {
      pollfd watched{xcb_get_file_descriptor(watch_), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      ::poll(&watched, 1, int(std::max<std::int64_t>(left.count(), 0)));
      while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) {
        const bool told = (event->response_type & 0x7f) == selectionNotify_ &&
                          reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->owner != marker_ &&
                          reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->owner != XCB_NONE;
        std::free(event);
        if (told) return true;
      }
      if (xcb_connection_has_error(watch_)) return false;
    }
    return false;
  }
  bool clipboardTakenByAnother() {
    xcb_connection_t* connection = user_.connection();
    auto* reply = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard_), nullptr);
    const bool taken = reply && reply->owner != XCB_NONE && reply->owner != marker_;
    std::free(reply);
    return taken;
  }
  // The overlay's dimming shows on a blank corner of the page.
  bool dimmed() {
    const auto pixel = Pointer::screenPixel(user_, width_ - 8, height_ - 8);
    if (!pixel) return false;
    for (const int shift : {0, 8, 16}) {
      if (std::abs(int((*pixel >> shift) & 0xff) - 248 / 2) > 4) return false;
    }
    return true;
  }

private:
  X11TestClient& user_;
  int width_ = 0;
  int height_ = 0;
  xcb_pixmap_t pixmap_ = XCB_NONE;
  xcb_window_t window_ = XCB_NONE;
  xcb_window_t marker_ = XCB_NONE;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  xcb_connection_t* watch_ = nullptr;
  std::uint8_t selectionNotify_ = 0;
  bool ready_ = false;
};

// The interface language's reading languages as the command names them ("chi_tra+eng").
QString commandLanguages() {
  QString names;
  for (const auto& code : Vorell::InterfaceLanguage(Vorell::InterfaceLanguage::english).recognitionLanguages()) {
    names +=
        (names.isEmpty() ? "" : "+") + QString::fromStdString(VorellPlatform::TesseractRecognizer::modelName(code));
  }
  return names;
}

QString clipboardText() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"),
              {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  xclip.waitForFinished(10000);
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

// The area read: the whole screen (F) or the first line of the left column, dragged.
struct Area {
  bool wholeScreen;
  QRect rect;
};

Area areaOf(const benchmark::State& state) {
  if (state.range(0) == 0) return {true, QRect(0, 0, 1920, 1080)};
  return {false, QRect(12, 22, 930, 28)};
}

void BM_TextCaptureReleaseToClipboard(benchmark::State& state) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  const QString command = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
  if (command.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
    state.SkipWithError("the tesseract command and xclip are needed");
    return;
  }
  X11TestClient user;
  Stage stage(user);
  if (!stage.ready()) {
    state.SkipWithError("the screen must be 1920x1080");
    return;
  }
  const Area area = areaOf(state);
  QTemporaryDir folder;
  const QString crop = folder.filePath(QStringLiteral("crop.png"));
  VorellTest::textPage().image.copy(area.rect).save(crop);

  VorellTest::ApplicationRun run;
  Vorell::SettingsStore settings(std::make_shared<Vorell::Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
  settings.setCapturesFolder(run.folder() / "captures");
  settings.setDetectsWindowParts(false);
  settings.setLogsDetails(true);
  const Vorell::KeyCombo shortcut = settings.shortcut(Vorell::ShortcutAction::grabText);
  QProcess program;
  if (!run.start(program, run.environment()) ||
      !poll([&] { return run.log().find("shortcuts: ") != std::string::npos; })) {
    state.SkipWithError("the program did not start");
    return;
  }

  double programMilliseconds = 0, programProcessor = 0, commandMilliseconds = 0, found = 0;
  for (auto _ : state) {
    stage.takeClipboard();
    Pointer::moveTo(user, area.rect.left(), area.rect.top());
    VorellTest::typeCombination(user, shortcut);
    if (!poll([&] { return stage.dimmed(); })) {
      state.SkipWithError("no selection overlay came up");
      break;
    }
    const double processorBefore = processorMilliseconds(program.processId());
    Clock::time_point released;
    if (area.wholeScreen) {
      released = Clock::now();
      VorellTest::typeCombination(user, Vorell::KeyCombo{Vorell::OverlayKeys::wholeScreen, {}});
    } else {
      Pointer::press(user);
      Pointer::moveTo(user, area.rect.center().x(), area.rect.center().y());
      Pointer::moveTo(user, area.rect.right() + 1, area.rect.bottom() + 1);
      released = Clock::now();
      Pointer::release(user);
    }
    if (!stage.waitForAnotherOwner(std::chrono::milliseconds(30000))) {
      state.SkipWithError("no text reached the clipboard");
      break;
    }
    const double own = millisecondsBetween(released, Clock::now());
    programMilliseconds += own;
    programProcessor += processorMilliseconds(program.processId()) - processorBefore;
    state.SetIterationTime(own / 1000);
    found += VorellTest::wordsFound(clipboardText());

    QProcess reader;
    // Its OpenMP teams are held to one thread: on an idle machine that is as fast as its
    // default, and on a busy one the default's spinning teams take many times longer.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    reader.setProcessEnvironment(environment);
    const auto started = Clock::now();
    reader.start(command, {crop, QStringLiteral("stdout"), QStringLiteral("-l"), commandLanguages()});
    reader.waitForFinished(-1);
    commandMilliseconds += millisecondsBetween(started, Clock::now());
    // The recognised-text window has shown; the next capture puts it aside.
    VorellTest::poll([] { return false; }, 500);
  }
  program.terminate();
  program.waitForFinished(15000);
  // The program's own account of each reading: its engines and bands, for where the time went.
  std::istringstream log(run.log());
  for (std::string line; std::getline(log, line);) {
    if (line.find(" text: ") != std::string::npos) std::fprintf(stderr, "%s\n", line.c_str());
  }

  const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double ratio = programMilliseconds / std::max(commandMilliseconds, 1.0);
  state.counters["app_ms"] = programMilliseconds / iterations;
  state.counters["app_cpu_ms"] = programProcessor / iterations;
  state.counters["command_ms"] = commandMilliseconds / iterations;
  state.counters["app_to_command"] = ratio;
  state.counters["page_words_found"] = found / iterations;
  state.SetLabel(area.wholeScreen ? "1920x1080 (F)" : "one line (drag)");
  if (ratio > 0.5) {
    VorellTest::missGoal(state, "the text took more than half the command's time to the clipboard (" +
                                    std::to_string(int(programMilliseconds / iterations)) + " ms, " +
                                    std::to_string(int(programProcessor / iterations)) +
                                    " ms of processor time, against " +
                                    std::to_string(int(commandMilliseconds / iterations)) + " ms)");
  }
}

}  // namespace

BENCHMARK(BM_TextCaptureReleaseToClipboard)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

#endif
