/*
 * Translates role names of the desktop's accessibility interface into the AX names the rest of the
 * picking compares against. The walk over the element tree stops at AXWindow or AXApplication, and
 * the picker passes over a fixed set of AX names, so both depend on roles having gone through this
 * table first. Several desktop roles share one AX name, so the mapping cannot be turned back.
 */
#include "VorellCore/Capture/ElementChain.h"

#include <QHash>

namespace Vorell::ElementChain {

QString pickerRole(const QString& desktopRole) {
  // Built on the first call and shared by later ones. Dialogs, alerts and file choosers become
  // AXWindow like plain windows, so each of them ends the walk; rows, cells, columns and menus get
  // names that the picker leaves out. Changing a value here therefore changes which parts can be
  // offered.
  static const QHash<QString, QString> roles{
      {QStringLiteral("frame"), QStringLiteral("AXWindow")},
      {QStringLiteral("window"), QStringLiteral("AXWindow")},
      {QStringLiteral("dialog"), QStringLiteral("AXWindow")},
      {QStringLiteral("alert"), QStringLiteral("AXWindow")},
      {QStringLiteral("file chooser"), QStringLiteral("AXWindow")},
      {QStringLiteral("application"), QStringLiteral("AXApplication")},
      {QStringLiteral("list item"), QStringLiteral("AXRow")},
      {QStringLiteral("table row"), QStringLiteral("AXRow")},
      {QStringLiteral("tree item"), QStringLiteral("AXRow")},
      {QStringLiteral("table cell"), QStringLiteral("AXCell")},
      {QStringLiteral("column header"), QStringLiteral("AXColumn")},
      {QStringLiteral("table column header"), QStringLiteral("AXColumn")},
      {QStringLiteral("menu"), QStringLiteral("AXMenu")},
      {QStringLiteral("popup menu"), QStringLiteral("AXMenu")},
      {QStringLiteral("menu item"), QStringLiteral("AXMenuItem")},
      {QStringLiteral("check menu item"), QStringLiteral("AXMenuItem")},
      {QStringLiteral("radio menu item"), QStringLiteral("AXMenuItem")},
      {QStringLiteral("tearoff menu item"), QStringLiteral("AXMenuItem")},
      {QStringLiteral("menu bar"), QStringLiteral("AXMenuBar")},
      {QStringLiteral("list"), QStringLiteral("AXList")},
      {QStringLiteral("list box"), QStringLiteral("AXList")},
      {QStringLiteral("table"), QStringLiteral("AXTable")},
      {QStringLiteral("tree"), QStringLiteral("AXOutline")},
      {QStringLiteral("tree table"), QStringLiteral("AXOutline")},
      {QStringLiteral("panel"), QStringLiteral("AXGroup")},
      {QStringLiteral("filler"), QStringLiteral("AXGroup")},
      {QStringLiteral("scroll pane"), QStringLiteral("AXScrollArea")},
      {QStringLiteral("split pane"), QStringLiteral("AXSplitGroup")},
      {QStringLiteral("tool bar"), QStringLiteral("AXToolbar")},
      {QStringLiteral("page tab list"), QStringLiteral("AXTabGroup")},
      {QStringLiteral("push button"), QStringLiteral("AXButton")},
      {QStringLiteral("label"), QStringLiteral("AXStaticText")},
      {QStringLiteral("text"), QStringLiteral("AXTextArea")},
      {QStringLiteral("entry"), QStringLiteral("AXTextField")},
      {QStringLiteral("document web"), QStringLiteral("AXWebArea")},
  };
  // The second argument is the fallback: "push button" becomes "AXButton", while a role missing
  // from the table, such as "slider", or an empty one comes back unchanged. Keys must match
  // exactly, including case.
  return roles.value(desktopRole, desktopRole);
}

}  // namespace Vorell::ElementChain
