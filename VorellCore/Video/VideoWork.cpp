#include "VorellCore/Video/VideoWork.h"

#include <QCoreApplication>

#include <thread>

namespace Vorell {

void VideoWork::onMain(std::function<void()> body) {
  // Without an application (it is gone at exit) nothing may run as the main thread.
  if (auto* application = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(application, std::move(body), Qt::QueuedConnection);
  }
}

void VideoWork::onWorker(std::function<void()> body) {
  // Detached: a proof nobody waits for any more finishes unobserved, and no pool of the program
  // waits for it at exit.
  std::thread(std::move(body)).detach();
}

}  // namespace Vorell
