/*
 * Builds the widget that shows one permission's state: an ask button when refused, a check mark
 * with a label when allowed, and a plain label when not yet asked. makePermissionRows reads the
 * state once, so the widget does not follow later changes and must be made again to show them.
 * Pressing the button calls askPermission. Object names and the state property are built from
 * fixed, untranslated words, so they stay the same in every interface language.
 */
#include "VorellApp/Permissions/PermissionRows.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace Vorell {

namespace {

constexpr double textSize = 12;

QString permissionRawName(Permission permission) {
  switch (permission) {
    case Permission::screenRecording:
      return QStringLiteral("screenRecording");
    case Permission::accessibility:
      return QStringLiteral("accessibility");
    case Permission::microphone:
      return QStringLiteral("microphone");
  }
  return {};
}

QString permissionStateRawName(Permission::State state) {
  switch (state) {
    case Permission::State::allowed:
      return QStringLiteral("allowed");
    case Permission::State::refused:
      return QStringLiteral("refused");
    case Permission::State::notAsked:
      return QStringLiteral("notAsked");
  }
  return {};
}

// For the microphone and "label" this gives "permission.microphone.label".
QString partName(Permission permission, const char* part) {
  return QStringLiteral("permission.") + permissionRawName(permission) + QLatin1Char('.') + QLatin1String(part);
}

// Constructing the layout with the holder installs it there, so widgets added later become the
// holder's children.
QHBoxLayout* rowLayout(QWidget* holder, int spacing) {
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

QLabel* stateLabel(const QString& text, const NamedColor& color, double weight) {
  auto* label = new QLabel(text);
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), textSize, weight));
  setTextColor(label, color);
  return label;
}

// The check mark: own art at 17 points, else the icon theme's symbol of that name at 13,
// tinted again when the desktop's look changes.
class CheckMark : public QLabel {
public:
  // Sets the first picture; later ones come through event when the look changes.
  CheckMark() { tint(); }

protected:
  bool event(QEvent* event) override {
    if (event->type() == appearanceChangeEvent()) tint();
    // The event is passed on after tinting, so QLabel still does its own handling.
    return QLabel::event(event);
  }

private:
  void tint() {
    // At least 2, so a screen with ratio 1 still gets a picture drawn at double density; a ratio
    // of 3 is kept as it is.
    const double ratio = std::max(qApp ? qApp->devicePixelRatio() : 1.0, 2.0);
    // When no image is found the label keeps what it had, which is nothing on the first call.
    if (auto image = symbolImage("vorell.check.circle", 17, 1.0, 13, ratio)) {
      QImage shown = tintedSymbol(*image, successColor().current());
      // Pixels divided by the side in points: a picture 34 pixels wide with a side of 17 gets
      // ratio 2 and is laid out 17 points wide.
      shown.setDevicePixelRatio(shown.width() / image->side);
      setPixmap(QPixmap::fromImage(shown));
    }
  }
};

QLabel* allowedSymbol() {
  return new CheckMark;
}

SymbolButton* askButton(Permission permission) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  return new SymbolButton("vorell.open.out", phrase(u"到系統設定開啟", u"Allow in the system settings", language),
                          warningColor(), phrase(u"請桌面允許", u"Asks the desktop to allow it", language), textSize,
                          FontWeight::medium, [permission] { askPermission(permission); });
}

}  // namespace

QWidget* makePermissionRows(Permission permission, QWidget* parent) {
  const Permission::State state = permissionState(permission);
  const InterfaceLanguage language = currentInterfaceLanguage();

  auto* part = new QWidget(parent);
  part->setObjectName(QStringLiteral("permission.") + permissionRawName(permission));
  // Holds the state as it was when the part was made.
  part->setProperty("state", permissionStateRawName(state));

  if (state == Permission::State::refused) {
    // The button is the whole part.
    SymbolButton* ask = askButton(permission);
    ask->setObjectName(partName(permission, "ask"));
    rowLayout(part, 0)->addWidget(ask);
    return part;
  }

  QHBoxLayout* row = rowLayout(part, 10);
  if (state == Permission::State::allowed) {
    // Made without a parent; row->addWidget below gives it to part, which then deletes it along
    // with the symbol and label inside.
    auto* allowed = new QWidget;
    QHBoxLayout* mark = rowLayout(allowed, 4);
    QLabel* symbol = allowedSymbol();
    symbol->setObjectName(partName(permission, "symbol"));
    mark->addWidget(symbol);
    QLabel* label = stateLabel(phrase(u"已允許", u"Allowed", language), successColor(), FontWeight::medium);
    label->setObjectName(partName(permission, "label"));
    mark->addWidget(label);
    row->addWidget(allowed);
  } else {
    QLabel* label = stateLabel(phrase(u"用到時再詢問", u"Asked when first needed", language), secondaryTextColor(),
                               FontWeight::regular);
    label->setObjectName(partName(permission, "label"));
    row->addWidget(label);
  }
  // No button to the system settings follows: they keep no page for these permissions on X11,
  // so it would open nothing.
  return part;
}

}  // namespace Vorell
