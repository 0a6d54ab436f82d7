#pragma once

#include "VorellApp/Interface/GlassPanel.h"

#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace Vorell {

class VideoTimelineView;

// The capsule above the middle of the chosen stretch that tells its length while the time
// bubble is not shown.
class StretchNote {
public:
  StretchNote();
  ~StretchNote();
  StretchNote(const StretchNote&) = delete;
  StretchNote& operator=(const StretchNote&) = delete;

  GlassPanel* panel() const { return panel_; }
  QString text() const;
  bool isShowing() const;
  void show(const QString& text, VideoTimelineView* timeline, double x);

private:
  QLabel* label_ = nullptr;
  QWidget* row_ = nullptr;
  QPointer<GlassPanel> panel_;
};

}  // namespace Vorell
