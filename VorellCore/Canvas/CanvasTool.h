#pragma once

#include "VorellCore/Interface/NamedColor.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <QString>

#include <array>
#include <string>

namespace Vorell {

// The marking tools of the picture canvas. The raw values are kept in settings: add, never renumber.
enum class CanvasTool { select = 0, arrow, rectangle, ellipse, text, blur, pen, highlight, eraser, step, crop };

inline constexpr std::array<CanvasTool, 11> allCanvasTools{
    CanvasTool::select, CanvasTool::arrow, CanvasTool::rectangle, CanvasTool::ellipse,
    CanvasTool::text,   CanvasTool::blur,  CanvasTool::pen,       CanvasTool::highlight,
    CanvasTool::eraser, CanvasTool::step,  CanvasTool::crop};

// The case name, "select" to "crop".
const char* canvasToolCaseName(CanvasTool tool);
// The image name of the tool's icon and cursor: "vorell.tool." followed by the case name.
std::string canvasToolImageName(CanvasTool tool);
// The tool's tip in the language.
QString canvasToolTip(CanvasTool tool, InterfaceLanguage language);
// The colour of a marking tool's button in the tool bars.
const NamedColor& canvasToolColor(CanvasTool tool);

}  // namespace Vorell
