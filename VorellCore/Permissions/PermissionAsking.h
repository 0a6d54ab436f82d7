#pragma once

namespace Vorell {

namespace PermissionAsking {

// Whether to ask for accessibility at launch: only when it is wanted, not yet
// granted and never asked before.
bool rule(bool wanted, bool trusted, bool alreadyAsked);

}  // namespace PermissionAsking
}  // namespace Vorell
