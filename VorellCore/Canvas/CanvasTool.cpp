/*
 * Maps each canvas tool to its fixed name, image name, tip and button color. The lookups are
 * switches without a default, so compilers that check enum switches can point out a tool added
 * without its case. The return after each switch catches a number that matches no tool, which a
 * cast from a stored integer can produce.
 */
#include "VorellCore/Canvas/CanvasTool.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

// These names also end the image names, so changing one changes which image is looked up.
const char* canvasToolCaseName(CanvasTool tool) {
  switch (tool) {
    case CanvasTool::select:
      return "select";
    case CanvasTool::arrow:
      return "arrow";
    case CanvasTool::rectangle:
      return "rectangle";
    case CanvasTool::ellipse:
      return "ellipse";
    case CanvasTool::text:
      return "text";
    case CanvasTool::blur:
      return "blur";
    case CanvasTool::pen:
      return "pen";
    case CanvasTool::highlight:
      return "highlight";
    case CanvasTool::eraser:
      return "eraser";
    case CanvasTool::step:
      return "step";
    case CanvasTool::crop:
      return "crop";
  }
  // A value outside the enum is named like the select tool, so its image name is also that of
  // select.
  return "select";
}

// The crop tool, for example, gives "vorell.tool.crop".
std::string canvasToolImageName(CanvasTool tool) {
  return std::string("vorell.tool.") + canvasToolCaseName(tool);
}

// Each tip is written here in both languages, Chinese first and English second, and phrase picks
// by the language passed in. A new tool needs both texts in that order.
QString canvasToolTip(CanvasTool tool, InterfaceLanguage language) {
  switch (tool) {
    case CanvasTool::select:
      return phrase(u"選取與移動", u"Select and move", language);
    case CanvasTool::arrow:
      return phrase(u"箭頭", u"Arrow", language);
    case CanvasTool::rectangle:
      return phrase(u"方框（按住 Shift 為正方形）", u"Rectangle (hold Shift for a square)", language);
    case CanvasTool::ellipse:
      return phrase(u"圓形（按住 Shift 為正圓）", u"Ellipse (hold Shift for a circle)", language);
    case CanvasTool::text:
      return phrase(u"文字", u"Text", language);
    case CanvasTool::blur:
      return phrase(u"模糊或色塊：拖出要蓋住的地方", u"Blur or block: drag over what is to be hidden", language);
    case CanvasTool::pen:
      return phrase(u"畫筆：隨手畫", u"Pen: draw freehand", language);
    case CanvasTool::highlight:
      return phrase(u"螢光筆：拖出一塊半透明的顏色", u"Highlighter: drag out a see-through band of color", language);
    case CanvasTool::eraser:
      return phrase(u"橡皮擦：點一下或拖過去，碰到的標註就擦掉",
                    u"Eraser: click a mark, or drag across marks, to rub them out", language);
    case CanvasTool::step:
      return phrase(u"編號：點一下放上 1、2、3…，照放的順序編號",
                    u"Steps: click to place 1, 2, 3…, numbered in the order they are placed", language);
    case CanvasTool::crop:
      return phrase(u"裁切：拖出要留下的範圍。原圖不會變，隨時可以改回整張",
                    u"Crop: drag out the part to keep. The original stays as it is, and the whole picture can be "
                    u"had back at any time",
                    language);
  }
  // A value outside the enum has an empty tip rather than that of select.
  return {};
}

// Each tool has a palette color of its own. The result is a NamedColor and not a finished color,
// so the caller resolves it when painting.
const NamedColor& canvasToolColor(CanvasTool tool) {
  switch (tool) {
    case CanvasTool::select:
      return paletteBlue();
    case CanvasTool::arrow:
      return paletteRed();
    case CanvasTool::rectangle:
      return paletteOrange();
    case CanvasTool::ellipse:
      return palettePurple();
    case CanvasTool::text:
      return paletteGreen();
    case CanvasTool::blur:
      return paletteCyan();
    case CanvasTool::pen:
      return paletteIndigo();
    case CanvasTool::highlight:
      return palettePink();
    case CanvasTool::eraser:
      return paletteBrown();
    case CanvasTool::step:
      return paletteMint();
    case CanvasTool::crop:
      return paletteSlate();
  }
  // A value outside the enum shares the blue of select, in line with the name fallback.
  return paletteBlue();
}

}  // namespace Vorell
