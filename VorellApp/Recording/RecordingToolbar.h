#pragma once

#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/VideoSize.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScreen;
class QToolButton;
class QWidget;

namespace Vorell {

class BarButton;
class SettingsStore;

// The small floating bar beside the recorded area. Before recording it shows the ready bar
// (Record, the pointer, sound and microphone toggles, the size fields with the standard
// sizes, Cancel); from the countdown on the recording bar (the time with its light, Pause,
// Stop, Draw, start over, Cancel). It holds no recording logic: every button calls one of
// its actions, and the coordinator says which bar and state to show.
class RecordingToolbar : public QObject {
  Q_OBJECT

public:
  struct Actions {
    std::function<void()> record;
    std::function<void()> togglePause;
    std::function<void()> stop;
    std::function<void()> restart;
    std::function<void()> cancel;
    // The size typed into the fields (Return) or chosen from the standard sizes.
    std::function<void(PixelSize)> sizeEntered;
    std::function<void()> toggleDraw;
  };

  // The state shown beside the time.
  enum class Indicator { waiting, live, paused };

  class BarPanel;

  RecordingToolbar(SettingsStore& settings, Actions actions);
  ~RecordingToolbar() override;
  RecordingToolbar(const RecordingToolbar&) = delete;
  RecordingToolbar& operator=(const RecordingToolbar&) = delete;

  // The coordinator shows, orders and hides it.
  BarPanel* panel() const { return panel_; }

  // The ready bar with the size and the standard sizes that fit, whenever the session is
  // (again) ready.
  void standardSizesMenu(std::int64_t width, std::int64_t height, std::vector<VideoSize> presets);
  void showSize(std::int64_t width, std::int64_t height);
  // The countdown: the recording bar with "Starting…", without Pause, Stop and Draw.
  void showStarting();
  // Recording has begun: the whole recording bar at 0:00, drawing off.
  void showRecordingBar();
  // Every tick of the recording clock.
  void showRecordingTime(bool paused, double elapsedSeconds);
  void setDrawing(bool on);
  // Beside the area, given in the windowing system's space (points, y upwards), on its screen.
  void placeToolbar(QScreen* screen, const QRectF& region);

  // What the controls do.
  void applyTypedSize();
  void applyChosenPreset(int index);
  void storeToggle(BarButton* sender);

  // For checks.
  QWidget* readyBar() const { return readyBar_; }
  QWidget* recordingBar() const { return recordingBar_; }
  QLineEdit* widthField() const { return widthField_; }
  QLineEdit* heightField() const { return heightField_; }
  QToolButton* sizeMenu() const { return sizeMenu_; }
  // The pull-down's title, then one title per standard size.
  QStringList sizeMenuTitles() const;
  QLabel* timeLabel() const { return timeLabel_; }
  const std::vector<VideoSize>& presets() const { return presets_; }
  const std::optional<Indicator>& indicator() const { return indicator_; }
  double indicatorAlpha() const;
  BarButton* recordButton() const { return recordButton_; }
  BarButton* cursorToggle() const { return cursorToggle_; }
  BarButton* systemAudioToggle() const { return systemAudioToggle_; }
  BarButton* microphoneToggle() const { return microphoneToggle_; }
  BarButton* pauseButton() const { return pauseButton_; }
  BarButton* stopButton() const { return stopButton_; }
  BarButton* drawButton() const { return drawButton_; }

  static constexpr int barSpacing = 8;
  static constexpr int sizeFieldWidth = 48;

private:
  void buildToolbarBars();
  QWidget* buildReadyBar();
  QWidget* buildRecordingBar();
  void showBar(QWidget* bar);
  void drawIndicator(Indicator state);
  void fitPanel();

  SettingsStore& settings_;
  Actions actions_;
  BarPanel* panel_;
  QWidget* readyBar_ = nullptr;
  QWidget* recordingBar_ = nullptr;
  QWidget* bars_ = nullptr;
  QLineEdit* widthField_ = nullptr;
  QLineEdit* heightField_ = nullptr;
  QToolButton* sizeMenu_ = nullptr;
  QWidget* indicatorView_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  std::optional<Indicator> indicator_;
  BarButton* recordButton_ = nullptr;
  BarButton* cursorToggle_ = nullptr;
  BarButton* systemAudioToggle_ = nullptr;
  BarButton* microphoneToggle_ = nullptr;
  BarButton* pauseButton_ = nullptr;
  BarButton* stopButton_ = nullptr;
  BarButton* drawButton_ = nullptr;
  std::vector<VideoSize> presets_;
};

}  // namespace Vorell
