/*
 * Builds a settings row as a plain widget with a horizontal layout, and joins the dotted object
 * names. The version taking a title makes and styles a label, then hands it to the version taking
 * a widget, so both give the same layout. The row comes back without a parent, and the caller has
 * to place it or delete it.
 */
#include "VorellApp/Settings/SettingsRow.h"

#include "VorellApp/Interface/IconBadge.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace Vorell {

QWidget* makeSettingRow(const std::string& symbol, const NamedColor& color, const QString& title,
                        const std::optional<QString>& explanation, QWidget* control) {
  auto* label = new QLabel(title);
  label->setObjectName(QStringLiteral("settingTitle"));
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), 13, FontWeight::regular));
  setTextColor(label, primaryTextColor());
  return makeSettingRow(symbol, color, label, explanation, control);
}

QWidget* makeSettingRow(const std::string& symbol, const NamedColor& color, QWidget* label,
                        const std::optional<QString>& explanation, QWidget* control) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("settingRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new IconBadge(symbol, color, 26));
  layout->addWidget(label);
  // An empty text still makes a button; only an absent one leaves it out.
  if (explanation) layout->addWidget(new InfoButton(*explanation));
  layout->addStretch(1);
  layout->addWidget(control);
  return row;
}

QString settingsObjectName(std::string_view kind, std::string_view key) {
  // The lengths are passed along because a string_view need not end in a zero. For example, "menu"
  // and "format" give "vorell.settings.menu.format".
  return QStringLiteral("vorell.settings.") + QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())) +
         QLatin1Char('.') + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace Vorell
