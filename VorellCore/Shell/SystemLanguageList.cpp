#include "Shell/SystemLanguageList.h"

namespace Vorell {

void writeSystemLanguageList(VorellPlatform::Defaults& defaults, InterfaceLanguage language) {
  VorellPlatform::DefaultsArray list;
  for (const auto& identifier : language.preferredLanguages()) list.emplace_back(identifier);
  defaults.setObject(systemLanguageListKey, VorellPlatform::DefaultsValue(std::move(list)));
}

}  // namespace Vorell
