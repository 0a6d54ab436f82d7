/*
 * Maps the desktop's stored word to an action by exact, case-sensitive comparison.
 */
#include "VorellCore/Interface/TitleBarDoubleClick.h"

namespace Vorell {

TitleBarDoubleClick titleBarDoubleClickSetting(std::optional<std::string_view> text) {
  // An empty optional equals neither word and so reaches the last return.
  if (text == "Minimize") return TitleBarDoubleClick::minimize;
  if (text == "None") return TitleBarDoubleClick::nothing;
  return TitleBarDoubleClick::zoom;
}

TitleBarDoubleClick desktopTitleBarDoubleClick() {
  return titleBarDoubleClickSetting(std::nullopt);
}

}  // namespace Vorell
