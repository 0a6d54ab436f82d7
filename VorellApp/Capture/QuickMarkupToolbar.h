#pragma once

#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/RGBAColor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace Vorell {

class ColorRow;
class GlassButton;
class HidingChoice;
class QuickMarkup;
class SettingsStore;

// The quick mark-up sheet's tool bar: the marking tools, the colours, the hiding choice while
// hiding, undo, and the endings (cancel, save, go on in the editor, copy), in a window of its
// own placed against the picture on its screen. Main thread only.
class QuickMarkupToolbar : public QObject {
public:
  // `screen` is the index among Qt's screens of the screen that holds the picture, if any.
  QuickMarkupToolbar(QuickMarkup& sheet, SettingsStore& settings, std::optional<std::size_t> screen);
  ~QuickMarkupToolbar() override;

  // Makes the bar's window; the sheet lists it among its windows, which own it.
  QWidget* makeWindow();
  // Places the bar's window against the picture and its screen.
  void place();
  // Measures the bar again after a control came or went, and places it.
  void refit();
  // Shows the tool, the colour and hiding of the selection or the tool, and whether undo may run.
  void refresh();

  void chooseTool(int tag);
  void undoLast();
  void colorChosen(const RGBAColor& color);
  void hidingChosen(Annotation::Hiding hiding);

  const std::map<CanvasTool, GlassButton*>& toolButtons() const { return toolButtons_; }
  const std::map<std::string, GlassButton*>& buttons() const { return buttons_; }
  HidingChoice* hidingChoice() const { return hidingChoice_; }
  ColorRow* colorRow() const { return colorRow_; }

private:
  QuickMarkup& sheet_;
  SettingsStore& settings_;
  std::optional<std::size_t> screen_;
  QPointer<QWidget> window_;
  std::map<CanvasTool, GlassButton*> toolButtons_;
  std::map<std::string, GlassButton*> buttons_;
  ColorRow* colorRow_ = nullptr;
  HidingChoice* hidingChoice_ = nullptr;
  GlassButton* undoButton_ = nullptr;
};

}  // namespace Vorell
