#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

namespace Vorell {

// Qt's own texts (the file panels' buttons and labels) in the interface language, when this
// system has Qt's translations; called at start and again whenever the language changes, so a
// panel opened after the change speaks the new language. Main thread only.
void useStandardTexts(InterfaceLanguage language);

}  // namespace Vorell
