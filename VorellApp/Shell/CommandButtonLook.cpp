/*
 * Hands the symbol, tint and colour of a command's look to its button; where the look names no
 * tint or colour, the button gets none.
 */
#include "VorellApp/Shell/CommandButtonLook.h"

#include "VorellApp/Interface/GlassButton.h"

#include <string>

namespace Vorell {

void showCommandLook(GlassButton& button, const CommandLook& look, const std::optional<QString>& words) {
  std::optional<NamedColor> tint;
  if (look.tint) tint = *look.tint;
  std::optional<NamedColor> color;
  if (look.color) color = *look.color;
  button.configure(look.symbol, std::string("vorell.info"), words, tint, color, false, false);
}

}  // namespace Vorell
