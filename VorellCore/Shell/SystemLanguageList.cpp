/*
 * Turns the language's preferred identifiers, in the order given, into an array stored under one
 * defaults key.
 */
#include "VorellCore/Shell/SystemLanguageList.h"

namespace Vorell {

void writeSystemLanguageList(Vorell::Defaults& defaults, InterfaceLanguage language) {
  Vorell::DefaultsArray list;
  for (const auto& identifier : language.preferredLanguages()) list.emplace_back(identifier);
  defaults.setObject(systemLanguageListKey, Vorell::DefaultsValue(std::move(list)));
}

}  // namespace Vorell
