/*
 * Reads, writes and builds the path text of icon layers, a subset of SVG's path commands. Parsing
 * turns the text into steps with absolute coordinates, where horizontal and vertical commands
 * become plain lines; writing gives back only M, L, Q, C and Z. Arcs and transformed paths are
 * built as steps and go through the shared writer, while rounded rectangles and circles compose
 * their text directly.
 */
#include "VorellCore/Icons/IconPath.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Vorell {

using IconPath::Point;
using IconPath::Step;

namespace {

constexpr double pi = 3.14159265358979323846;

double radians(double degrees) {
  return degrees * pi / 180.0;
}

// Any other letter makes the whole text invalid. That covers SVG's A, S and T and also exponents,
// so "1e3" is refused.
bool isCommandLetter(char c) {
  switch (c) {
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'H':
    case 'h':
    case 'V':
    case 'v':
    case 'Q':
    case 'q':
    case 'C':
    case 'c':
    case 'Z':
    case 'z':
      return true;
    default:
      return false;
  }
}

bool isSeparator(char c) {
  return c == ' ' || c == ',' || c == '\n' || c == '\t';
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Converts a whole token independently of the process locale.
std::optional<double> convertNumber(std::string_view token) {
  if (token.empty()) return std::nullopt;
  bool sawDigit = false;
  for (char c : token) {
    if (isDigit(c)) sawDigit = true;
  }
  if (!sawDigit) return std::nullopt;
  // from_chars accepts a leading minus but not a plus.
  if (token.front() == '+') token.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The token must be used up to its end, and a value out of range for a double is refused as
  // well.
  if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// How many numbers one use of the command takes. The 0 never reaches the division in complete(),
// which deals with Z before asking and sees no other letters.
int groupSize(char upper) {
  switch (upper) {
    case 'M':
    case 'L':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'Q':
      return 4;
    case 'C':
      return 6;
    default:
      return 0;
  }
}

// Collects numbers until the next letter or the end of the text, then complete() turns them into
// steps for the command before. The state is not reset, so each text needs a new Parser.
class Parser {
public:
  std::optional<std::vector<Step>> parse(std::string_view text) {
    size_t index = 0;
    while (index < text.size()) {
      const char c = text[index];
      if (isLetter(c)) {
        // The previous command has to be completed before its letter is replaced, because its
        // numbers are still waiting.
        if (!isCommandLetter(c) || !complete()) return std::nullopt;
        command = c;
        // Z takes no numbers, so it is carried out at once. That leaves no command open, and a
        // number straight after it is refused.
        if (c == 'Z' || c == 'z') {
          if (!complete()) return std::nullopt;
        }
        ++index;
      } else if (isSeparator(c)) {
        ++index;
      } else {
        const size_t start = index;
        if (c == '-' || c == '+') ++index;
        // A second point or a sign begins a new number, so "1.5.5" reads as 1.5 and 0.5, and "3-2"
        // as 3 and −2.
        bool sawPoint = false;
        while (index < text.size() && (isDigit(text[index]) || (text[index] == '.' && !sawPoint))) {
          if (text[index] == '.') sawPoint = true;
          ++index;
        }
        // Moves past the character so that the token is not empty; the conversion then fails and
        // the text is refused.
        if (index == start) ++index;  // a character that can never start a number
        auto number = convertNumber(text.substr(start, index - start));
        if (!number || command == 0) return std::nullopt;
        pending.push_back(*number);
      }
    }
    // The last command has no letter after it to complete it. Text that is empty or only
    // separators yields no steps and is refused too.
    if (!complete() || steps.empty()) return std::nullopt;
    return steps;
  }

private:
  // Runs the waiting command and tells whether its numbers were valid. With no command open it
  // succeeds only if no numbers wait.
  bool complete() {
    if (command == 0) return pending.empty();
    if (command == 'Z' || command == 'z') {
      if (!pending.empty()) return false;
      steps.push_back(Step::close());
      // Closing returns the pen to where the subpath began, so a relative command that follows is
      // measured from there.
      current = subpathStart;
      command = 0;
      return true;
    }
    const bool relative = command >= 'a' && command <= 'z';
    const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
    const size_t size = static_cast<size_t>(groupSize(upper));
    // A drawing command needs at least one full group, so "L" alone and "L 1 2 3" both fail.
    if (pending.empty() || pending.size() % size != 0) return false;
    for (size_t group = 0; group < pending.size() / size; ++group) {
      const double* n = pending.data() + group * size;
      // Taken anew for every group, so repeated relative groups build on each other: "l 1 1 1 1"
      // from (0, 0) goes to (1, 1) and then (2, 2).
      const Point origin = relative ? current : Point{};
      auto at = [&](double x, double y) { return Point{origin.x + x, origin.y + y}; };
      switch (upper) {
        case 'M':
          if (group == 0) {
            current = at(n[0], n[1]);
            subpathStart = current;
            steps.push_back(Step::move(current));
          } else {
            // Further pairs after a move are lines: "M 1 1 2 2" moves to (1, 1) and draws to (2,
            // 2).
            current = at(n[0], n[1]);
            steps.push_back(Step::line(current));
          }
          break;
        case 'L':
          current = at(n[0], n[1]);
          steps.push_back(Step::line(current));
          break;
        case 'H':
          current = {origin.x + n[0], current.y};
          steps.push_back(Step::line(current));
          break;
        case 'V':
          current = {current.x, (relative ? current.y : 0) + n[0]};
          steps.push_back(Step::line(current));
          break;
        case 'Q': {
          // In a relative curve the control points and the end are all measured from the point
          // before the group. From (5, 5), "q 1 1 2 0" has its control at (6, 6) and ends at (7,
          // 5).
          const Point control = at(n[0], n[1]);
          current = at(n[2], n[3]);
          steps.push_back(Step::quad(current, control));
          break;
        }
        case 'C': {
          const Point first = at(n[0], n[1]);
          const Point second = at(n[2], n[3]);
          current = at(n[4], n[5]);
          steps.push_back(Step::cubic(current, first, second));
          break;
        }
        default:
          return false;
      }
    }
    pending.clear();
    return true;
  }

  // Zero means that no command is open, at the start and after Z.
  char command = 0;
  std::vector<double> pending;
  std::vector<Step> steps;
  Point current;
  Point subpathStart;
};

// Three decimals, rounded from the exact binary value, whatever the process locale.
std::string fixed3(double value) {
  // Large enough for any double: the longest has 309 digits before the point, plus a sign, the
  // point and three decimals.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  if (error != std::errc{}) return "0.000";
  return std::string(buffer, end);
}

// Angles grow from the right towards positive y, which is clockwise on a y-down canvas.
Point polar(double centerX, double centerY, double radius, double degrees) {
  return {centerX + radius * std::cos(radians(degrees)), centerY + radius * std::sin(radians(degrees))};
}

}  // namespace

std::optional<std::vector<Step>> parseIconPath(std::string_view text) {
  return Parser{}.parse(text);
}

std::string iconPathNumber(double value) {
  std::string text = fixed3(value);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A small negative such as −0.0004 is rounded to "-0.000" and trimmed to "-0", which is written
  // without its sign.
  if (text == "-0") text = "0";
  return text;
}

std::string iconPathString(const std::vector<Step>& steps) {
  std::string out;
  auto number = [&](double value) { out += iconPathNumber(value); };
  auto point = [&](Point p, bool leadingSpace) {
    if (leadingSpace) out += ' ';
    number(p.x);
    out += ' ';
    number(p.y);
  };
  for (const Step& step : steps) {
    if (!out.empty()) out += ' ';
    switch (step.kind) {
      case Step::Kind::move:
        out += 'M';
        point(step.to, false);
        break;
      case Step::Kind::line:
        out += 'L';
        point(step.to, false);
        break;
      case Step::Kind::quad:
        out += 'Q';
        // The text puts control points before the end point, while the Step constructors take the
        // end first.
        point(step.control1, false);
        point(step.to, true);
        break;
      case Step::Kind::cubic:
        out += 'C';
        point(step.control1, false);
        point(step.control2, true);
        point(step.to, true);
        break;
      case Step::Kind::close:
        out += 'Z';
        break;
    }
  }
  return out;
}

std::string roundedRectIconPath(double x, double y, double width, double height, double cornerRadius) {
  // The radius is held to half the shorter side so that corners cannot overlap: 10 × 4 with radius
  // 3 uses 2.
  const double r = std::min({cornerRadius, width / 2, height / 2});
  // The distance of the control points from the corner. A quarter circle is closely matched by
  // handles of 0.5523 r from the arc's ends, which leaves 0.4477 r.
  const double k = 0.4477 * r;
  const double right = x + width;
  const double bottom = y + height;
  auto n = [](double value) { return fixed3(value); };
  std::string out;
  // Starts on the top edge after the left corner and runs clockwise on a y-down canvas. Trailing
  // zeros stay here, as in "M2.000 0.000 H8.000", unlike in iconPathString.
  out += "M" + n(x + r) + " " + n(y) + " H" + n(right - r);
  out += " C" + n(right - k) + " " + n(y) + " " + n(right) + " " + n(y + k) + " " + n(right) + " " + n(y + r);
  out += " V" + n(bottom - r);
  out += " C" + n(right) + " " + n(bottom - k) + " " + n(right - k) + " " + n(bottom) + " " + n(right - r) + " " +
         n(bottom);
  out += " H" + n(x + r);
  out += " C" + n(x + k) + " " + n(bottom) + " " + n(x) + " " + n(bottom - k) + " " + n(x) + " " + n(bottom - r);
  out += " V" + n(y + r);
  out += " C" + n(x) + " " + n(y + k) + " " + n(x + k) + " " + n(y) + " " + n(x + r) + " " + n(y);
  out += " Z";
  return out;
}

std::string circleIconPath(double centerX, double centerY, double radius) {
  // A square whose corner radius is half its side, so the straight parts have no length.
  return roundedRectIconPath(centerX - radius, centerY - radius, 2 * radius, 2 * radius, radius);
}

std::string arcIconPath(double centerX, double centerY, double radius, double startDegrees, double endDegrees,
                        bool continuesSubpath) {
  const double sweep = endDegrees - startDegrees;
  // One curve covers at most 90 degrees: a sweep of 270 takes three pieces, and 100 takes two of
  // 50. An empty sweep still gets one piece, which avoids dividing by zero.
  int pieces = static_cast<int>(std::ceil(std::abs(sweep) / 90.0));
  if (pieces < 2) pieces = 1;
  const double turn = sweep / pieces;
  std::vector<Step> steps;
  Point start = polar(centerX, centerY, radius, startDegrees);
  // A continuing arc opens with a line, so its text can be appended to a subpath and joins it to
  // the arc's start.
  steps.push_back(continuesSubpath ? Step::line(start) : Step::move(start));
  for (int piece = 0; piece < pieces; ++piece) {
    const double from = startDegrees + turn * piece;
    const double to = from + turn;
    // The handle length for a radius of 1, about 0.5523 for 90 degrees. It turns negative with a
    // negative sweep, which points the handles the other way.
    const double t = 4.0 / 3.0 * std::tan(radians(to - from) / 4);
    const Point end = polar(centerX, centerY, radius, to);
    // The handles follow the circle's tangents, forwards from the start and backwards from the
    // end. For radius 10 around (0, 0) from 0 to 90 degrees, the controls are (10, 5.523) and
    // (5.523, 10).
    const Point first{start.x - t * radius * std::sin(radians(from)), start.y + t * radius * std::cos(radians(from))};
    const Point second{end.x + t * radius * std::sin(radians(to)), end.y - t * radius * std::cos(radians(to))};
    steps.push_back(Step::cubic(end, first, second));
    start = end;
  }
  return iconPathString(steps);
}

std::string transformIconPath(std::string_view text, double offsetX, double offsetY, double degrees, double scale) {
  auto steps = parseIconPath(text);
  // Text that cannot be parsed comes back unchanged.
  if (!steps) return std::string(text);
  const double cosine = std::cos(radians(degrees));
  const double sine = std::sin(radians(degrees));
  auto map = [&](Point p) {
    // Turns and scales around (0, 0), not the icon's centre, and moves last, so the offset is not
    // scaled. With 90 degrees, scale 2 and offset (24, 0), the point (3, 1) goes to (22, 6).
    return Point{scale * (p.x * cosine - p.y * sine) + offsetX, scale * (p.x * sine + p.y * cosine) + offsetY};
  };
  for (Step& step : *steps) {
    if (step.kind == Step::Kind::close) continue;
    step.to = map(step.to);
    if (step.kind == Step::Kind::quad || step.kind == Step::Kind::cubic) step.control1 = map(step.control1);
    if (step.kind == Step::Kind::cubic) step.control2 = map(step.control2);
  }
  // The result is in absolute commands rounded to three decimals, so repeated transforms add up
  // rounding errors.
  return iconPathString(*steps);
}

}  // namespace Vorell
