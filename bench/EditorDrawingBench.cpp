// Drawing in the editor as a user does: the assembled editor window on the X server over a 4K
// capture with 200 marks, at the zoom the window chooses, the pointer moved through the
// server's test extension. Each move is handled, painted and sent to the server before the
// next; the figure is the program's processor time per move, every thread counted (Qt's
// painting pool too), beside the server's own. Needs an X display; at 4K:
//   xvfb-run -a -s "-screen 0 3840x2160x24" dbus-run-session -- build/bench/VorellBenchmarks
//     --benchmark_filter=EditorDrawing
#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkTiming.h"
#include "tests/Support/PlainPicture.h"
#include "tests/Support/PaintCounter.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/X11TestUser.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <variant>

using namespace Vorell;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

// Compared with the program's own processor time per move; the server's share is reported but not
// held to this.
constexpr double goalMillisecondsPerMove = 3;

// Serves events, sleeping between them, until the condition holds; false after ten seconds.
// Waiting asleep keeps the wait out of the processor time measured.
template <typename Condition>
bool waitFor(Condition condition) {
  const QDeadlineTimer deadline(10000);
  QTimer wake;
  // Wakes the loop every 100 ms even when no other event arrives; without it WaitForMoreEvents
  // could sleep past the deadline, or past a condition that came true without an event.
  wake.start(100);
  // The condition is tested before the deadline, so one that already holds returns true without
  // serving an event.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The X server's process, from the credentials of its local socket; none when not local.
std::optional<pid_t> serverProcess() {
  const QByteArray display = qgetenv("DISPLAY");
  // A display that names a host, such as "localhost:10", has no leading colon and gives none.
  if (!display.startsWith(':')) return std::nullopt;
  // The screen number is cut off: ":0.1" becomes "0.1", then "0", and the path ends in X0.
  const std::string path = "/tmp/.X11-unix/X" + display.mid(1).split('.').front().toStdString();
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (socket < 0) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than the array leaves the zero from the initialisation as the
  // terminator.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  std::optional<pid_t> server;
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // On a connected local socket SO_PEERCRED describes the listening side, here the server. If
  // either call fails the result stays empty, and the socket is closed in both cases.
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) {
    server = credentials.pid;
  }
  ::close(socket);
  return server;
}

// 200 marks of every kind over the whole 4K picture.
std::vector<SharedAnnotation> twoHundredMarks() {
  std::vector<SharedAnnotation> marks;
  for (int i = 0; i < 200; ++i) {
    // A grid of 20 columns and 10 rows. Mark 45 is in column 5, row 2, so x = 955 and y = 440, and
    // 45 % 9 = 0 makes it an arrow to (1105, 560). The last cell starts at (3545, 1875), which
    // leaves room for a shape of 150 by 120 within 3840 by 2160.
    const double x = (i % 20) * 185.0 + 30;
    const double y = (i / 20) * 205.0 + 30;
    Annotation::Shape shape;
    switch (i % 9) {
      case 0:
        shape = Annotation::Arrow{{x, y}, {x + 150, y + 120}};
        break;
      case 1:
        shape = Annotation::Rectangle{{x, y, 150, 120}};
        break;
      case 2:
        shape = Annotation::Ellipse{{x, y, 150, 120}};
        break;
      case 3:
        shape = Annotation::Text{{x, y}, QStringLiteral("Mark %1").arg(i)};
        break;
      case 4:
        shape = Annotation::Blur{{x, y, 150, 120}};
        break;
      case 5:
        shape = Annotation::Block{{x, y, 150, 120}};
        break;
      case 6: {
        std::vector<PicturePoint> points;
        // A sawtooth of 60 points: y climbs from 0 to 100 in steps of 20, then drops back, while x
        // advances to 147.5.
        for (int k = 0; k < 60; ++k) points.push_back({x + k * 2.5, y + (k % 6) * 20.0});
        shape = Annotation::Pen{points};
        break;
      }
      case 7:
        shape = Annotation::Highlight{{x, y, 150, 60}};
        break;
      default:
        shape = Annotation::Step{{x + 40, y + 40}};
        break;
    }
    marks.emplace_back(Annotation(shape, AnnotationStyle::standard()));
  }
  return marks;
}

// Runs in three stages: show the capture and wait for its first paint, press and time the moves of
// a single long stroke, then release and check that the stroke became a mark. Setup failures skip
// the run at once; failures after the press are reported at the end, once the counters are set.
void BM_EditorDrawingOver200Marks(benchmark::State& state) {
  const auto tool = CanvasTool(state.range(0));
  // The pointer is moved through the X server, so a window on another Qt platform would not
  // receive it.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    state.SkipWithError("needs an X display");
    return;
  }
  VorellTest::TemporaryFolder folder;
  VorellTest::TemporaryFolder settingsFolder;
  const auto png = Screenshot::pngData(VorellTest::patternPicture(QSize(3840, 2160)), 1);
  if (!std::holds_alternative<QByteArray>(png)) {
    state.SkipWithError("the picture could not be encoded");
    return;
  }
  const auto capture = folder / "2026-01-02 03.04.05.png";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the store and the editor read it.
  std::ofstream(capture, std::ios::binary)
      .write(std::get<QByteArray>(png).constData(), static_cast<std::streamsize>(std::get<QByteArray>(png).size()));
  // A result that tests true means the write failed.
  if (AnnotationStorage::write(twoHundredMarks(), std::nullopt, capture)) {
    state.SkipWithError("the marks could not be written");
    return;
  }
  CaptureStore store(folder.path());
  SettingsStore settings(std::make_shared<Defaults>(settingsFolder.path(), "app.vorell.Vorell"));
  EditorCenter center(store, settings);
  EditorWindowController* editor = center.showEditor() ? center.editor() : nullptr;
  CanvasView* canvas = editor ? editor->canvas() : nullptr;
  // The count also fixes the starting point for the check after release, which expects 201.
  if (canvas == nullptr || canvas->model().shown().size() != 200) {
    state.SkipWithError("the editor did not show the capture with its marks");
    return;
  }
  VorellTest::PaintCounter paints(canvas);
  // Waiting for a paint keeps the cost of first showing the picture out of the moves measured
  // later.
  if (!waitFor([&] { return editor->window()->windowHandle()->isExposed() && paints.count > 0; })) {
    state.SkipWithError("the editor window was never shown");
    return;
  }
  canvas->model().setTool(tool);
  // Strokes keep to the part of the canvas on show.
  const QRect visible = canvas->visibleRegion().boundingRect();
  // Global coordinates, since the pointer is placed on the screen and not within the canvas.
  const QPoint origin = canvas->mapToGlobal(visible.topLeft());
  const double width = visible.width();
  const double height = visible.height();
  // Maps a step to a point on a wave running left to right. Step 0 is at 10% of the visible width
  // and step 300, the last one run, at 0.1 + 0.8 * 0.75 = 70%. The height stays between 15% and
  // 85%, so the stroke does not leave the visible part.
  auto along = [&](int step) {
    const double t = step / 400.0;
    return QPoint(origin.x() + int(width * (0.1 + 0.8 * t)),
                  origin.y() + int(height * (0.5 + 0.35 * std::sin(step / 15.0))));
  };
  VorellTest::X11TestClient user;
  const QPoint start = along(0);
  Pointer::moveTo(user, start.x(), start.y());
  // The press must come after the pointer is over the canvas, or it could not start a mark there.
  if (!waitFor([&] { return canvas->underMouse(); })) {
    state.SkipWithError("the pointer did not reach the canvas");
    return;
  }
  Pointer::press(user);
  // The loop below compares drafts, so one has to exist before the first move.
  if (!waitFor([&] { return canvas->model().draft().has_value(); })) {
    state.SkipWithError("the press started no mark");
    return;
  }
  const std::optional<pid_t> server = serverProcess();
  // Both baselines are taken after the press has been handled, which leaves the setup out of the
  // averages.
  const double serverBefore = server ? VorellTest::processorMilliseconds(*server) : 0;
  const double before = VorellTest::processSeconds();
  int step = 0;
  bool drawn = true;
  for (auto _ : state) {
    ++step;
    const double movedAt = VorellTest::processSeconds();
    const QPoint at = along(step);
    // The paint count and the draft are noted before the move, so that a change in both can be put
    // down to it. A new draft alone may not be painted yet, and a paint alone may still show the
    // old draft.
    const int painted = paints.count;
    const auto draft = canvas->model().draft();
    Pointer::moveTo(user, at.x(), at.y());
    drawn = waitFor([&] { return canvas->model().draft() != draft && paints.count > painted; });
    state.SetIterationTime(VorellTest::processSeconds() - movedAt);
    if (!drawn) break;
  }
  // At least one, to keep the divisions below from dividing by zero.
  const double moves = double(std::max(step, 1));
  // Seconds to milliseconds: 0.6 s over 300 moves is 2 ms a move, within the goal. Computed before
  // the release, whose work is not part of a move.
  const double cpuPerMove = (VorellTest::processSeconds() - before) * 1000 / moves;
  // Already in milliseconds, hence no factor of 1000; 0 when the server's process is not known.
  const double serverPerMove = server ? (VorellTest::processorMilliseconds(*server) - serverBefore) / moves : 0;
  Pointer::release(user);
  // The stroke counts as kept when it has joined the 200 marks and no draft is left.
  const bool kept = waitFor([&] { return canvas->model().shown().size() == 201 && !canvas->model().draft(); });
  state.counters["cpu_ms_per_move"] = cpuPerMove;
  state.counters["server_cpu_ms_per_move"] = serverPerMove;
  state.counters["zoom"] = canvas->magnification();
  const QSize screen = QGuiApplication::primaryScreen()->size();
  state.SetLabel(std::string(tool == CanvasTool::pen ? "pen" : "rectangle") + " on a " +
                 std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + " screen");
  // A stroke that was not drawn or kept is reported first, as its timing would mean nothing
  // against the goal.
  if (!drawn) {
    state.SkipWithError("a pointer move was not drawn");
  } else if (!kept) {
    state.SkipWithError("the mark drawn was not kept");
  } else if (cpuPerMove > goalMillisecondsPerMove) {
    VorellTest::missGoal(state, std::to_string(cpuPerMove) + " ms of processor time per pointer move, more than " +
                                    std::to_string(goalMillisecondsPerMove));
  }
  editor->window()->close();
}

}  // namespace

// Manual time makes the reported figure the processor time set in the loop, not elapsed time. The
// fixed 300 iterations keep the stroke within the 400 steps its path is laid out for.
BENCHMARK(BM_EditorDrawingOver200Marks)
    ->Arg(int(CanvasTool::rectangle))
    ->Arg(int(CanvasTool::pen))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
