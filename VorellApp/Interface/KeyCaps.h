#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace Vorell {

// A key combination drawn as a row of key caps, one per modifier and one for the key.
class KeyCaps : public QWidget {
  Q_OBJECT

public:
  // `text` is a combination's display text ("Ctrl+Shift+5").
  explicit KeyCaps(const QString& text, QWidget* parent = nullptr);

  // The caps' names in order: each modifier its own, the rest (trimmed) the last.
  // Stray modifier glyphs are read as the Linux names so no cap shows them.
  static QStringList keyNames(const QString& text);

  const QStringList& names() const { return names_; }

  static constexpr int capHeight = 22;
  static constexpr int capSpacing = 4;

private:
  QWidget* makeCap(const QString& name);

  QStringList names_;
};

}  // namespace Vorell
