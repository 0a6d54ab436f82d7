#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace Vorell {

// The small orange square in the bottom-right corner of the screen under the pointer
// that counts the seconds before a delayed capture freezes the screen. A click on it
// calls the capture off. It never takes the focus and no capture ever shows it.
class CountdownBadge : public QObject {
  Q_OBJECT

public:
  static constexpr int side = 124;
  static constexpr int edgeGap = 14;

  explicit CountdownBadge(int seconds);
  ~CountdownBadge() override;

  std::function<void()> onFinish;
  std::function<void()> onCancel;
  std::function<void(int)> onTick;

  // Places and shows the badge, reports the full number at once and starts counting.
  void start();
  // Stops counting and takes the badge off the screen; any time, also after the finish.
  void stop();
  // One second has passed.
  void tick();

  int remaining() const { return remaining_; }
  bool isCounting() const { return timer_.isActive(); }
  QWidget* panel() const { return panel_; }
  QLabel* number() const { return number_; }
  QLabel* hint() const { return hint_; }

private:
  int remaining_;
  QPointer<QWidget> panel_;
  QLabel* number_ = nullptr;
  QLabel* hint_ = nullptr;
  QTimer timer_;
};

// The hint's font size: 11 points, smaller when the text would be wider than 80 points
// at 11, never below 9.
double countdownHintSize(double widthAtEleven);

}  // namespace Vorell
