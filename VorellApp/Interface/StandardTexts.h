#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

class QFileDialog;

namespace Vorell {

// Qt's own texts (the file panels' buttons and labels) in the interface language, when this
// system has Qt's translations, and the language's locale as the program's default, so that
// dates and numbers shown follow it too; called at start and again whenever the language
// changes, so a panel opened after the change speaks the new language. What is written to
// files never goes through the default locale. Main thread only.
void useStandardTexts(InterfaceLanguage language);

// A file panel's list writes sizes and dates in the default locale: Qt's own list writes them
// in the system's, whatever the interface language.
void showSizesAndDatesInTheInterfaceLocale(QFileDialog& panel);

}  // namespace Vorell
