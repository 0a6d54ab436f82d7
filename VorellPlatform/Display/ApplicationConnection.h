#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace VorellPlatform {

// The application's own X connection, the one Qt reads its windows' events from: grabs
// and root-window event selections must be made on it for their events to reach us.
// None outside an X session.
xcb_connection_t* applicationConnection();

// Returns once the X server has carried out every request sent on the connection so far
// (a round trip); nothing without a connection.
void waitForServer(xcb_connection_t* connection);

// The atom of a name on a connection; none (0) when the server does not answer.
std::uint32_t internAtom(xcb_connection_t* connection, const char* name);

}  // namespace VorellPlatform
