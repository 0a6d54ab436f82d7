/*
 * Writes each message to standard error as one prefixed line, without any buffering of its own.
 */
#include "Support/InterimLog.h"

#include <cstdio>

namespace Vorell {

void interimLog(const std::string& text) { std::fprintf(stderr, "  %s\n", text.c_str()); }

void interimLogError(const std::string& text) { std::fprintf(stderr, "! %s\n", text.c_str()); }

}  // namespace Vorell
