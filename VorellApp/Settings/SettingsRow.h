#pragma once

#include "VorellCore/Interface/NamedColor.h"

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace Vorell {

// One row of a settings pane: a coloured badge with the symbol, the title, an info button when
// there is an explanation, room, and the row's control at the trailing end.
QWidget* makeSettingRow(const std::string& symbol, const NamedColor& color, const QString& title,
                        const std::optional<QString>& explanation, QWidget* control);

}  // namespace Vorell
