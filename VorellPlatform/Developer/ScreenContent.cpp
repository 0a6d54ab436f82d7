/*
 * Counts the monitors and windows the X server reports, or says why the server could not be
 * reached. A bare probe connection comes first, because its xcb error code names the reason; it is
 * closed again before the real query starts. Only when the probe succeeds is an `X11Display`
 * opened and counted from, so an answer holds either a refusal or both counts.
 */
#include "VorellPlatform/Developer/ScreenContent.h"

#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/CurrentWindowSnapshots.h"
#include "VorellPlatform/Capture/X11Display.h"

#include <xcb/xcb.h>

#include <string>

namespace VorellPlatform {
namespace {

std::string connectionErrorText(int error) {
  switch (error) {
    case XCB_CONN_ERROR:
      return "the connection failed (no server at the display, or it went away)";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
      return "an extension the connection needs is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return "there was not enough memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
      return "a request was longer than the server takes";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "the display's name could not be read";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "the display has no such screen";
    default:
      // Also takes codes with no case above, so a refusal has words for whatever xcb returns.
      return "the connection was closed";
  }
}

}  // namespace

Vorell::ScreenContentAnswer askScreenContent() {
  Vorell::ScreenContentAnswer answer;
  // Asked on a connection of its own, so that a refusal shows with its reason.
  int screen = 0;
  xcb_connection_t* probe = xcb_connect(nullptr, &screen);
  // `xcb_connect` returns an object even when it fails, so the error code is the test. It must be
  // read before the disconnect, which frees that object and is needed after a failure too.
  const int error = xcb_connection_has_error(probe);
  xcb_disconnect(probe);
  if (error != 0) {
    answer.refusal = "xcb " + std::to_string(error) + " " + connectionErrorText(error);
    return answer;
  }
  const auto display = X11Display::open();
  if (!display) {
    // The server can go away between the probe and this open. No code is at hand here, so the
    // general connection error stands in.
    answer.refusal = "xcb " + std::to_string(XCB_CONN_ERROR) + " " + connectionErrorText(XCB_CONN_ERROR);
    return answer;
  }
  answer.displays = static_cast<int>(currentMonitors(*display).size());
  answer.windows = static_cast<int>(currentWindowSnapshots(*display, currentScreenSpace(*display)).size());
  return answer;
}

}  // namespace VorellPlatform
