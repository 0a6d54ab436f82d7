/*
 * Decides from its three arguments alone, keeping no record of earlier asks.
 */
#include "VorellCore/Permissions/PermissionAsking.h"

namespace Vorell::PermissionAsking {

bool rule(bool wanted, bool trusted, bool alreadyAsked) {
  return wanted && !trusted && !alreadyAsked;
}

}  // namespace Vorell::PermissionAsking
