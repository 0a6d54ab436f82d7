#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QSpacerItem;

namespace Vorell {

class ElidedLabel;
class GlassButton;

// A glass button with a caption and its shortcut's text under it, as the
// launcher bar and the status panel show their commands. A floating one stands
// over any background: its texts take fixed light or dark colours with a halo.
class CaptionedButton : public QWidget {
  Q_OBJECT

public:
  // None leaves the width to the layout.
  CaptionedButton(GlassButton* button, bool floats, std::optional<double> width = std::nullopt,
                  QWidget* parent = nullptr);

  GlassButton* button() const { return button_; }
  ElidedLabel* words() const { return words_; }
  ElidedLabel* keys() const { return keys_; }
  bool floats() const { return floats_; }
  const std::optional<QString>& caption() const { return caption_; }
  const std::optional<QString>& detail() const { return detail_; }

  // No caption hides both lines; an empty detail keeps the shortcut line's
  // height with one space.
  void setCaption(const std::optional<QString>& caption, const std::optional<QString>& detail);

  // Restyles the texts for the desktop's present light or dark look.
  void followAppearance();
  // A floating caption over a backdrop whose pixels are known takes light or dark text by them
  // rather than by the desktop's look; none follows the look again.
  void setLightText(std::optional<bool> light);
  const std::optional<bool>& lightText() const { return lightText_; }

  static constexpr double captionSize = 10.5;
  static constexpr double keysSize = 9.5;
  static constexpr int buttonToCaption = 3;

protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  GlassButton* button_;
  ElidedLabel* words_;
  ElidedLabel* keys_;
  QSpacerItem* gap_;
  bool floats_;
  std::optional<QString> caption_;
  std::optional<QString> detail_;
  bool restyling_ = false;
  std::optional<bool> lightText_;
};

// The width that fits every caption in a bar, at least 58 points; bars give
// all their captioned buttons this width.
double widestCaptionWidth(const QStringList& captions, bool floats);

}  // namespace Vorell
