#pragma once

#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <string>
#include <vector>

namespace Vorell {

// The warning after a registration of the global shortcuts in which the session refused
// some combinations (another application holds them): one text naming each of them, in
// the order given.
std::string takenShortcutsNotice(const std::vector<KeyCombo>& taken, InterfaceLanguage language);

}  // namespace Vorell
