#pragma once

#include "VorellCore/Interface/NamedColor.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace Vorell {

// One row of a settings pane: a coloured badge with the symbol, the title, an info button when
// there is an explanation, room, and the row's control at the trailing end.
QWidget* makeSettingRow(const std::string& symbol, const NamedColor& color, const QString& title,
                        const std::optional<QString>& explanation, QWidget* control);
// The same with a view of its own where the title goes, such as a folder's path.
QWidget* makeSettingRow(const std::string& symbol, const NamedColor& color, QWidget* label,
                        const std::optional<QString>& explanation, QWidget* control);

// "vorell.settings.<kind>.<key>": how checks find a pane's rows, menus, switches and buttons.
QString settingsObjectName(std::string_view kind, std::string_view key);

}  // namespace Vorell
