#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/PlainPicture.h"
#include "tests/Support/PaintCounter.h"
#include "VorellPlatform/Process/FreeMemory.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QImage>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <variant>

namespace {

using Clock = std::chrono::steady_clock;

enum class Content { pattern, noise };

// A whole 4K screen written as a capture is: a drawing with large even areas, or noise,
// the slowest picture to decode.
QImage screenPicture(Content content) {
  if (content == Content::pattern) return VorellTest::patternPicture(QSize(3840, 2160));
  QImage picture(3840, 2160, QImage::Format_RGB32);
  std::uint32_t seed = 12345;
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      row[x] = 0xff000000u | (seed >> 8);
    }
  }
  return picture;
}

void settle() {
  for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
}

// When a user first asks for the editor, the work a window made ahead started in the
// background (its strip's thumbnails) is long over, and the memory freed since has been given
// back, as the program does a few seconds after captures: a picture decoded then lands in
// fresh pages.
void idle() {
  const auto end = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 10);
  QThreadPool::globalInstance()->waitForDone();
  VorellPlatform::returnFreeMemory();
}

// How the window comes to be when the editor is first asked for.
enum class Window { madeOnRequest, madeAhead, madeAheadThenCapture, closedBefore };

// The editor brought forward on a folder holding one 4K capture, from the request until its
// window shows the picture: the window made on request, made ahead (as 1.5 s after start)
// with its picture decoded, made ahead with its picture let go because a capture was taken
// since, or shown on the capture before and closed, which lets go of the picture too.
void BM_ShowEditorOn4KCapture(benchmark::State& state) {
  const auto content = Content(state.range(0));
  const auto window = Window(state.range(1));
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder settingsFolder;
  const auto png = Vorell::Screenshot::pngData(screenPicture(content), 1);
  if (!std::holds_alternative<QByteArray>(png)) {
    state.SkipWithError("the picture could not be encoded");
    return;
  }
  const QByteArray& bytes = std::get<QByteArray>(png);
  std::ofstream(folder / "2026-01-02 03.04.05.png", std::ios::binary)
      .write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
  Vorell::CaptureStore store(folder.path());
  Vorell::SettingsStore settings(std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell"));

  for (auto _ : state) {
    auto center = std::make_unique<Vorell::EditorCenter>(store, settings);
    if (window != Window::madeOnRequest) center->prepareEditor();
    if (window == Window::madeAheadThenCapture) center->captureMade();
    if (window == Window::closedBefore && center->showEditor() && center->editor()) {
      center->editor()->window()->close();
    }
    idle();
    const auto start = Clock::now();
    const bool asked = center->showEditor();
    Vorell::EditorWindowController* editor = center->editor();
    bool shown = asked && editor && editor->canvas() && editor->window()->isVisible();
    // Shown is painted: the canvas has drawn the picture into the window.
    if (shown) {
      VorellTest::PaintCounter paints(editor->canvas());
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      while (paints.count == 0 && Clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
      }
      shown = paints.count > 0 && editor->canvas()->pyramid().takes() > 0;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!shown || editor->document()->image().size() != QSize(3840, 2160)) {
      state.SkipWithError("the editor did not show the capture");
      break;
    }
    editor->window()->close();
    settle();
  }
  const char* const windows[] = {", made on request", ", made ahead", ", made ahead, then a capture",
                                 ", shown and closed before"};
  state.SetLabel(std::string(content == Content::noise ? "noise" : "pattern") + windows[int(window)]);
}

}  // namespace

BENCHMARK(BM_ShowEditorOn4KCapture)
    ->ArgsProduct({{int(Content::pattern), int(Content::noise)},
                   {int(Window::madeOnRequest), int(Window::madeAhead), int(Window::madeAheadThenCapture),
                    int(Window::closedBefore)}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
