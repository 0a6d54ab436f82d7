#pragma once

#include "VorellCore/Files/TransactionCalls.h"

#include <optional>
#include <string>

namespace Vorell {

// Starts the application at login through the desktop's autostart folder, or stops
// doing so. The entry file is the only record; nothing else is kept. Returns the
// system's reason when the file cannot be written or removed; the caller reports it.
std::optional<std::string> setOpensAtLogin(bool opens, const TransactionCalls& calls = TransactionCalls::system());

// Whether the autostart entry exists now.
bool opensAtLogin();

}  // namespace Vorell
