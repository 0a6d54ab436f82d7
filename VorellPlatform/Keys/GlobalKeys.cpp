#include "VorellPlatform/Keys/GlobalKeys.h"

#include "VorellPlatform/Keys/X11GlobalKeys.h"

#include <QGuiApplication>

namespace VorellPlatform {

namespace {

// A session where no grab can work: every grab is refused, with the reason.
class UnavailableGlobalKeys final : public GlobalKeys {
public:
  explicit UnavailableGlobalKeys(std::string reason) : reason_(std::move(reason)) {}
  std::string unavailableReason() const override { return reason_; }
  // As no id is ever held, releasing has nothing to do and the press handler would never be
  // called.
  bool grab(std::uint32_t, Vorell::KeyCombo) override { return false; }
  void release(std::uint32_t) override {}
  void setPressHandler(PressHandler) override {}

private:
  std::string reason_;
};

}  // namespace

std::unique_ptr<GlobalKeys> GlobalKeys::forSession() {
  // Null without an application object, and also for one without a graphical side.
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) {
    return std::make_unique<UnavailableGlobalKeys>(
        "global shortcuts need the application's display, and there is none");
  }
  // Null when Qt runs on another platform than X11.
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return std::make_unique<UnavailableGlobalKeys>("global shortcuts need an X11 session; this one runs on \"" +
                                                   QGuiApplication::platformName().toStdString() +
                                                   "\", where other applications' keys cannot be taken");
  }
  return std::make_unique<X11GlobalKeys>(x11->connection());
}

}  // namespace VorellPlatform
