/*
 * Turns a shortcut's display text into a row of small rounded key faces, each with a name centred
 * on it. The constructor first splits the text with keyNames, then adds one face per name to a
 * horizontal row in the same order. keyNames works on the string alone and touches no widget, so
 * the split can be used without building a row. Faces, labels and layouts all end up under the row
 * widget and are deleted with it.
 */
#include "VorellApp/Interface/KeyCaps.h"

#include "VorellApp/Interface/TextColors.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <array>
#include <utility>

namespace Vorell {

namespace {

constexpr int capInset = 6;
constexpr double capRadius = 5;

// The face behind a cap's name: filled, edged and rounded.
class CapFace : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(keyCapEdgeColor().current(), 1));
    painter.setBrush(keyCapFillColor().current());
    // A pen one unit wide is centred on its path. Moving the path in by 0.5 keeps the whole edge
    // inside the widget; on the plain rect its outer half would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), capRadius, capRadius);
  }
};

}  // namespace

KeyCaps::KeyCaps(const QString& text, QWidget* parent) : QWidget(parent), names_(keyNames(text)) {
  setObjectName(QStringLiteral("keyCaps"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(capSpacing);
  for (const QString& name : std::as_const(names_)) row->addWidget(makeCap(name));
  // Caps keep their size in a crowded row rather than cut their names.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QStringList KeyCaps::keyNames(const QString& text) {
  static const std::array<QString, 4> words = {QStringLiteral("Ctrl+"), QStringLiteral("Alt+"),
                                               QStringLiteral("Shift+"), QStringLiteral("Super+")};
  static const std::array<std::pair<QChar, QString>, 4> glyphs = {{{QChar(0x2318), QStringLiteral("Ctrl")},
                                                                   {QChar(0x2325), QStringLiteral("Alt")},
                                                                   {QChar(0x21E7), QStringLiteral("Shift")},
                                                                   {QChar(0x2303), QStringLiteral("Super")}}};
  QStringList names;
  QString rest;
  qsizetype at = 0;
  // Modifier words lead the text; a key named "+" stays the key ("Ctrl++").
  for (bool found = true; found;) {
    found = false;
    for (const QString& word : words) {
      // A word counts as a modifier only if something follows it. "Ctrl+Shift+5" moves at from 0
      // to 5 to 11 and leaves "5" for the key, while "Ctrl+" alone fails 5 < 5 and stays whole as
      // the one cap.
      if (text.mid(at).startsWith(word) && at + word.size() < text.size()) {
        names << word.chopped(1);
        at += word.size();
        found = true;
      }
    }
  }
  // Glyphs are picked out wherever they stand, and their names go in before the rest, so the key
  // still comes last.
  for (; at < text.size(); ++at) {
    bool modifier = false;
    for (const auto& [glyph, name] : glyphs) {
      if (text[at] == glyph) {
        names << name;
        modifier = true;
      }
    }
    if (!modifier) rest += text[at];
  }
  rest = rest.trimmed();
  if (!rest.isEmpty()) names << rest;
  return names;
}

QWidget* KeyCaps::makeCap(const QString& name) {
  auto* face = new CapFace(this);
  face->setObjectName(QStringLiteral("keyCap"));
  auto* label = new QLabel(name, face);
  label->setObjectName(QStringLiteral("keyCapName"));
  label->setFont(interfaceFont(true, currentInterfaceLanguage(), 12, FontWeight::semibold));
  label->setAlignment(Qt::AlignCenter);
  setTextColor(label, primaryTextColor());
  auto* layout = new QHBoxLayout(face);
  layout->setContentsMargins(capInset, 0, capInset, 0);
  layout->addWidget(label, 0, Qt::AlignVCenter);
  face->setFixedHeight(capHeight);
  // A one-letter name still gets a cap at least as wide as it is high.
  face->setMinimumWidth(capHeight);
  face->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return face;
}

}  // namespace Vorell
