#pragma once

#include <string>
#include <variant>
#include <vector>

namespace Vorell {

// One of the application's own vector icons: layers of path text on a 24 × 24 canvas.
struct IconArt {
  static constexpr double canvasSize = 24;

  struct Fill {
    double opacity = 1;
    bool operator==(const Fill&) const = default;
  };
  struct Stroke {
    double width = 1;
    double opacity = 1;
    bool operator==(const Stroke&) const = default;
  };
  // Erases the path's area grown by the margin on every side.
  struct Cut {
    double margin = 0;
    bool operator==(const Cut&) const = default;
  };
  // Erases a line of the width along the path.
  struct CutLine {
    double width = 1;
    bool operator==(const CutLine&) const = default;
  };
  using Paint = std::variant<Fill, Stroke, Cut, CutLine>;

  struct Layer {
    std::string path;
    Paint paint;
    bool operator==(const Layer&) const = default;
  };

  std::vector<Layer> layers;
  bool operator==(const IconArt&) const = default;
};

}  // namespace Vorell
