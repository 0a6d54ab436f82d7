#pragma once

#include <string>

namespace Vorell {

// Where the key and permission code reports until the application's log takes over:
// one line each on standard error, errors marked with "!".
void interimLog(const std::string& text);
void interimLogError(const std::string& text);

}  // namespace Vorell
