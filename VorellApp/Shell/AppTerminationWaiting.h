#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace Vorell {

// The small window shown while a quit waits: why it waits, and "Cancel Quit".
class AppTerminationWaiting : public QObject {
  Q_OBJECT

public:
  // Stored values keep these numbers.
  enum class Reason : std::uint8_t { work = 0, question = 1 };

  // How the window is counted, placed and shown; tests give their own.
  struct Interaction {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(QWidget*)> place;
    std::function<void(QWidget*)> present;
    static Interaction standard();
  };

  explicit AppTerminationWaiting(QObject* parent = nullptr);
  ~AppTerminationWaiting() override;

  // Shows the window for the reason; a window shown for another reason is replaced.
  void show(Reason reason, std::function<void()> surfaceQuestion);
  void close();
  // Closes a window on screen and shows it again for its reason and question, in the
  // interface language now.
  void showAgain();
  // The button's action.
  void cancelQuit();

  Reason reason() const { return reason_; }
  const std::function<void()>& surfaceQuestion() const { return surfaceQuestion_; }
  QWidget* window() const { return window_; }
  bool isShown() const { return window_ != nullptr; }

  Interaction interaction = Interaction::standard();
  std::function<void()> onCancel;

  // The message for a reason, in the interface language.
  static QString message(Reason reason);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Reason reason_ = Reason::work;
  std::function<void()> surfaceQuestion_;
  QPointer<QWidget> window_;
};

// The notice that refuses to move captures to the Trash while a quit runs.
QString quittingRefusalMessage(AppTerminationWaiting::Reason reason);

}  // namespace Vorell
