/*
 * Saves pictures of the program's own windows for a report while bounding how long the main thread
 * waits for each. saveAPicture paints the windows on the calling thread, as widgets demand, and
 * gives the finished image to finishPictureWithin. That encodes and writes it on a detached thread
 * while a nested event loop runs. The work's answer and the time limit race to settle one shared
 * state, and the first wins.
 */
#include "VorellApp/Developer/ReportPicture.h"

#include "VorellApp/Developer/OwnWindowPicture.h"
#include "VorellCore/Capture/CaptureError.h"
#include "VorellCore/Capture/Screenshot.h"
#include "VorellCore/Developer/CheckReport.h"
#include "VorellCore/Files/StagedFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <system_error>
#include <thread>
#include <variant>

namespace Vorell {
namespace {

// Touched on the main thread only: the work's answer comes back there.
struct Waiting {
  bool done = false;
  // Empty when the work succeeded, otherwise the reason for the report.
  std::optional<std::string> message;
  // The loop lives on the waiting function's stack; this turns null when it goes, so a late answer
  // quits nothing.
  QPointer<QEventLoop> loop;
};

}  // namespace

std::optional<std::string> finishPictureWithin(std::function<std::optional<std::string>()> work,
                                               std::chrono::milliseconds limit) {
  // Shared with the thread's callback, because work that overruns the limit answers after this
  // function has returned.
  auto waiting = std::make_shared<Waiting>();
  QEventLoop loop;
  waiting->loop = &loop;
  const auto settle = [waiting](std::optional<std::string> message) {
    if (waiting->done) return;
    waiting->done = true;
    waiting->message = std::move(message);
    if (waiting->loop) waiting->loop->quit();
  };
  std::thread([work = std::move(work), settle] {
    auto message = work();
    if (auto* application = QCoreApplication::instance()) {
      // Queued onto the application's thread, which is why Waiting needs no lock.
      QMetaObject::invokeMethod(
          application, [settle, message] { settle(message); }, Qt::QueuedConnection);
    }
  }).detach();
  // With the loop as its context the timer dies with it, so work that finishes early leaves no
  // timeout behind.
  QTimer::singleShot(limit, &loop, [settle] { settle(std::string("the system had not given it after 15 s")); });
  if (!waiting->done) loop.exec();
  return waiting->message;
}

void saveAPicture(const QRectF& area, const QScreen* screen, const std::string& name,
                  const std::filesystem::path& folder, CheckReport& report) {
  // Reading our own windows needs no permission on this desktop, so the permission line never comes.
  auto taken = pictureOfScreenRect(area, screen);
  if (auto* failure = std::get_if<OwnWindowPictureFailure>(&taken)) {
    report.say("no picture " + name + ": " + failure->description());
    return;
  }
  // Read before the thread starts: the work then holds only values and touches neither the screen
  // nor a widget.
  const double scale = screen->devicePixelRatio();
  const auto file = folder / (name + ".png");
  const auto missing = finishPictureWithin(
      [picture = std::move(std::get<QImage>(taken)), scale, file]() -> std::optional<std::string> {
        const auto png = Screenshot::pngData(picture, scale);
        if (std::holds_alternative<CaptureError>(png)) return message(CaptureError::encodingFailed);
        const auto& bytes = std::get<QByteArray>(png);
        const int error =
            StagedFile::replace(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (error != 0) return std::error_code(error, std::generic_category()).message();
        return std::nullopt;
      },
      reportPictureLimit);
  if (missing) report.say("no picture " + name + ": " + *missing);
}

}  // namespace Vorell
