#pragma once

#include "VorellPlatform/Updates/Updater.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Vorell {

// The updater's own windows: a found update's version and notes as plain text with Install, Skip
// and Later (or, for a copy that cannot replace itself, how to update it), and for a check the
// user started, that it is looking and then its outcome.
class UpdateFoundWindow : public QObject, public VorellPlatform::UpdateUserDriver {
  Q_OBJECT

public:
  explicit UpdateFoundWindow(std::weak_ptr<VorellPlatform::StandardWindowsDelegate> delegate);
  ~UpdateFoundWindow() override;

  void showFound(const VorellPlatform::FoundUpdate& update, const VorellPlatform::UpdateState& state,
                 std::function<void(VorellPlatform::UpdateChoice)> reply) override;
  void dismissInstallation() override;
  void tellOutcome(const QString& text, bool failure) override;
  void showInstalling(const VorellPlatform::FoundUpdate& update) override;
  void showLooking(std::function<void()> cancel) override;

  QWidget* window() const { return window_; }
  // A scheduled update the application holds back; its reply waits.
  bool holdsReply() const { return static_cast<bool>(reply_); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void open(QWidget* content, const QString& title);
  void close();
  void give(VorellPlatform::UpdateChoice choice);

  std::weak_ptr<VorellPlatform::StandardWindowsDelegate> delegate_;
  std::function<void(VorellPlatform::UpdateChoice)> reply_;
  // The looking window's: closing it by the user stops the check.
  std::function<void()> cancel_;
  QPointer<QWidget> window_;
};

}  // namespace Vorell
