/*
 * Resolves the inks of the film's pictures to colours, names the hues and moves marks. An ink's
 * kind selects a named colour, and a hue a palette colour, of which the light variant is taken, so
 * the pictures do not follow a dark appearance.
 */
#include "VorellCore/Welcome/WelcomeFilmPicture.h"

#include "VorellCore/Interface/InterfaceColors.h"

#include <type_traits>

namespace Vorell::WelcomeFilm {

namespace {

// Indexed by the value of the hue, so the names must stay in the enum's order.
constexpr std::array<std::string_view, 7> hueNames{"blue", "purple", "pink", "orange", "teal", "green", "yellow"};

const NamedColor& paletteColorOf(Hue hue) {
  switch (hue) {
    case Hue::blue:
      return paletteBlue();
    case Hue::purple:
      return palettePurple();
    case Hue::pink:
      return palettePink();
    case Hue::orange:
      return paletteOrange();
    case Hue::teal:
      return paletteCyan();
    case Hue::green:
      return paletteGreen();
    case Hue::yellow:
      return paletteYellow();
  }
  return paletteBlue();
}

const NamedColor& namedInkColor(Ink::Kind kind) {
  switch (kind) {
    case Ink::Kind::ground:
      return welcomeGroundColor();
    case Ink::Kind::rule:
      return welcomeRuleColor();
    case Ink::Kind::words:
      return welcomeWordsColor();
    case Ink::Kind::heading:
      return welcomeHeadingColor();
    // Hues are handled in inkColor() before it gets here; the case keeps the switch complete.
    case Ink::Kind::hue:
    case Ink::Kind::paper:
      break;
  }
  return welcomePaperColor();
}

// The variants of a named colour are light, dark, light and dark high contrast.
QColor lightVariant(const NamedColor& color) {
  return color.variants()[0];
}

}  // namespace

std::string_view rawValue(Hue hue) {
  return hueNames[static_cast<std::size_t>(hue)];
}

// The match is exact, including case; any other text, even an empty one, gives no hue.
std::optional<Hue> hueFromRaw(std::string_view raw) {
  for (Hue hue : allHues) {
    if (rawValue(hue) == raw) return hue;
  }
  return std::nullopt;
}

QColor inkColor(const Ink& ink) {
  // The ink's opacity counts for hues alone; the other kinds return before it is applied.
  if (ink.kind != Ink::Kind::hue) return lightVariant(namedInkColor(ink.kind));
  QColor color = lightVariant(paletteColorOf(ink.hue));
  color.setAlphaF(static_cast<float>(ink.opacity));
  return color;
}

// Works on a copy and leaves this mark unchanged. Lines and polygons move by their points, the
// other forms by their rectangle.
Mark Mark::moved(double dx, double dy) const {
  const QPointF offset(dx, dy);
  auto movedPoints = [&](std::vector<QPointF> points) {
    for (QPointF& point : points) point += offset;
    return points;
  };
  Mark result{shape, ink};
  std::visit(
      [&](auto& form) {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Shape::Line> || std::is_same_v<Form, Shape::Polygon>) {
          form.points = movedPoints(std::move(form.points));
        } else {
          form.rect.translate(offset);
        }
        if constexpr (std::is_same_v<Form, Shape::Clipped>) {
          // A clip's contents share its coordinates, so they move along, nested clips included;
          // otherwise the clip would slide over them.
          for (Mark& inner : form.marks) inner = inner.moved(dx, dy);
        }
      },
      result.shape.form);
  return result;
}

}  // namespace Vorell::WelcomeFilm
