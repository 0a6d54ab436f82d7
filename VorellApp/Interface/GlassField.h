#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace Vorell {

class GlassPiece;

// The application's single-line text input: a borderless field on a rounded
// glass strip of a fixed width, reporting the user's changes and Return.
class GlassField : public QWidget {
  Q_OBJECT

public:
  GlassField(const QString& placeholder, double width, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  GlassPiece* strip() const { return strip_; }
  // Shows the text without reporting a change.
  void setText(const QString& text);

  // Set by the owner; either may be absent.
  std::function<void()> onCommit;
  std::function<void()> onChange;

  static constexpr int stripHeight = 32;
  static constexpr int sideInset = 12;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLineEdit* field_;
  GlassPiece* strip_;
};

}  // namespace Vorell
