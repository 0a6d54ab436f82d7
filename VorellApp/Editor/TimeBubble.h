#pragma once

#include "VorellApp/Interface/GlassPanel.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace Vorell {

// The floating panel above the timeline while the pointer hovers it: the frame under the
// pointer, its time and, while a stretch is chosen, a line about the stretch.
class TimeBubble {
public:
  explicit TimeBubble(double aspect);
  ~TimeBubble();
  TimeBubble(const TimeBubble&) = delete;
  TimeBubble& operator=(const TimeBubble&) = delete;

  // The picture's size for a video of that aspect: 84 high, 84 × aspect wide within 60…220,
  // 16:9's width for an aspect that is not a positive finite number.
  static QSizeF pictureSize(double aspect);

  GlassPanel* panel() const { return panel_; }
  QWidget* picture() const { return picture_; }
  // The picture shown now; null when none.
  QImage image() const;
  QLabel* label() const { return label_; }
  QString timeText() const;
  void setTimeText(const QString& text);
  std::optional<QString> noteText() const;
  void setNote(const std::optional<QString>& text);
  void setPicture(const QImage& image);
  bool isShowing() const;
  // How often the panel was refitted to its content.
  int refits() const { return refits_; }

private:
  QPointer<GlassPanel> panel_;
  QWidget* picture_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QWidget* column_ = nullptr;
  QSizeF pictureSize_;
  int refits_ = 0;
};

}  // namespace Vorell
