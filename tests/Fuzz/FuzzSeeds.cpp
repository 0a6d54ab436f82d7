#include "VorellCore/Canvas/MarksClipboard.h"
#include "VorellCore/Defaults/DefaultsFileFormat.h"
#include "VorellCore/Marks/AnnotationStorage.h"
#include "VorellCore/Video/VideoEditStore.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Writes the large, deep and wide inputs a fuzzer starts from, which its mutations would take far
// too long to grow by themselves: FuzzSeeds <sidecars|video-cuts|settings|clipboard> <folder> <largest bytes>.
// Each is made at run time, so megabytes of them need not be kept in the repository. They fill
// the largest size given or the decoder's cap, whichever is smaller; the cap is also tried.

namespace {

using namespace Vorell;

constexpr std::size_t deepestNesting = 512;

// `piece` repeated, comma apart, between `head` and `tail`, as long as the whole stays within `size`.
std::string repeated(const std::string& head, const std::string& piece, const std::string& tail, std::size_t size) {
  std::string text = head;
  for (bool first = true; text.size() + piece.size() + 1 + tail.size() <= size; first = false) {
    if (!first) text += ',';
    text += piece;
  }
  return text + tail;
}

std::string nestedObjects(std::size_t levels) {
  std::string text;
  for (std::size_t level = 1; level < levels; ++level) text += R"({"a":)";
  return text + "{}" + std::string(levels - 1, '}');
}

std::string nestedArrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// Where a value goes in a document of each kind: somewhere the decoder must read it whole (an
// entry of marks it keeps as written, a member it passes over), and how deep that place is.
struct Place {
  std::string head;
  std::string tail;
  std::size_t depth;
};

// The bulk of a document: a value that fills it, given the room and how deep it starts.
using Bulk = std::function<std::string(std::size_t room, std::size_t depth)>;

const std::vector<std::pair<const char*, Bulk>> bulks{
    {"ones", [](std::size_t room, std::size_t) { return repeated("[", "1", "]", room); }},
    {"floats", [](std::size_t room,
                  std::size_t) { return repeated("[", "0.30000000000000004,-1e-300,12345.678901234567", "]", room); }},
    {"numbers-as-text",
     [](std::size_t room, std::size_t) { return repeated("[", "123456789012345678901234567890,1e-400", "]", room); }},
    {"small-objects", [](std::size_t room, std::size_t) { return repeated("[", R"({"a":1})", "]", room); }},
    {"empty-arrays", [](std::size_t room, std::size_t) { return repeated("[", "[]", "]", room); }},
    {"long-strings",
     [](std::size_t room, std::size_t) {
       return repeated("[", '"' + std::string(std::min<std::size_t>(65536, room / 4), 'x') + "\\u00e9\\n\xe6\xbc\xa2\"",
                       "]", room);
     }},
    {"many-keys",
     [](std::size_t room, std::size_t) {
       std::string text = "{";
       for (std::size_t key = 0; text.size() + 16 < room; ++key) {
         text += (key ? ",\"k" : "\"k") + std::to_string(key) + "\":" + std::to_string(key % 10);
       }
       return text + "}";
     }},
    {"deep-side-by-side",
     [](std::size_t room, std::size_t depth) {
       return repeated("[", nestedObjects(deepestNesting - depth - 1), "]", room);
     }},
    {"deepest", [](std::size_t, std::size_t depth) { return nestedArrays(deepestNesting - depth); }},
    {"one-too-deep", [](std::size_t, std::size_t depth) { return nestedArrays(deepestNesting - depth + 1); }},
};

// Marks of every kind, with pen marks long enough to fill about `size` bytes.
PictureEdit marksOfEveryKind(std::size_t size) {
  const AnnotationStyle style{{0.1234567890123456, 0.5, 0.75, 1}, 4.25, 20, true, ArrowHeads::both};
  PictureEdit edit;
  edit.crop = PictureRect{1.5, 2.25, 3000.125, 2000.0625};
  const std::vector<Annotation::Shape> shapes{
      Annotation::Arrow{{1.0 / 3, 2}, {3, 4}}, Annotation::Rectangle{{1, 2, 3, 4}},
      Annotation::Ellipse{{1, 2, 3, 4}},       Annotation::Text{{5, 6}, QStringLiteral("t\u00e9xt \"q\"\n")},
      Annotation::Blur{{1, 2, 3, 4}},          Annotation::Block{{1, 2, 3, 4}},
      Annotation::Highlight{{1, 2, 3, 4}},     Annotation::Step{{7, 8}}};
  for (const auto& shape : shapes) edit.annotations.push_back(Annotation(shape, style));
  // About 40 bytes a point.
  const std::size_t points = std::min(size / 40, PictureEdit::mostPenPoints);
  for (std::size_t pen = 0; pen < 10; ++pen) {
    Annotation::Pen stroke;
    for (std::size_t point = 0; point < points / 10; ++point) {
      stroke.points.push_back({static_cast<double>(point) / 3, static_cast<double>(point) / 7});
    }
    edit.annotations.push_back(Annotation(std::move(stroke), style));
  }
  return edit;
}

std::string marksDocument(std::size_t size) {
  return AnnotationStorage::File::forWriting(marksOfEveryKind(size), nullptr).encodedForWriting().value_or("");
}

std::string marksOnTheClipboard(std::size_t size) {
  const auto data = MarksClipboard::encoded(marksOfEveryKind(size).annotations);
  return data ? data->toStdString() : std::string();
}

// A pen whose points are bare numbers, filling about `size` bytes.
std::string penOfNumbers(std::size_t size) {
  const std::string pen =
      MarksClipboard::encoded({Annotation(Annotation::Pen{{{1, 1}}}, AnnotationStyle::standard())})->toStdString();
  const std::string point = "[[1,1]]";
  const std::size_t at = pen.find(point);
  if (at == std::string::npos) return {};
  return repeated(pen.substr(0, at) + "[", "1", "]" + pen.substr(at + point.size()), size);
}

std::string cutsDocument(std::size_t cuts) {
  std::string text = R"({"cuts":[)";
  for (std::size_t cut = 0; cut < cuts; ++cut) {
    text += (cut ? ",[" : "[") + std::to_string(cut * 2 + 0.25) + "," + std::to_string(cut * 2 + 1.5) + "]";
  }
  return text + R"(],"removesSound":true,"version":1})";
}

// Settings as the program writes them, to about `size` bytes.
std::string settingsDocument(std::size_t size) {
  const auto entry = [](std::size_t key) {
    return DefaultsArray{std::int64_t(key), 0.5, "#FF0000", DefaultsDictionary{{"frame", "0 0 800 600"}}};
  };
  const std::size_t entrySize = DefaultsFileFormat::encode({{"setting1000000", entry(0)}}).size();
  DefaultsDictionary contents;
  for (std::size_t key = 0; (key + 1) * entrySize < size; ++key)
    contents.emplace("setting" + std::to_string(key), entry(key));
  return DefaultsFileFormat::encode(contents);
}

// Valid text of exactly `size` bytes: `text` followed by spaces.
std::string paddedTo(std::string text, std::size_t size) {
  if (text.size() < size) text.append(size - text.size(), ' ');
  return text;
}

void write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(folder / ("generated-" + name + ".json"), std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: FuzzSeeds <sidecars|video-cuts|settings> <folder> <largest bytes>\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::filesystem::path folder = argv[2];
  const auto largest = static_cast<std::size_t>(std::stoull(argv[3]));
  std::filesystem::create_directories(folder);

  Place place;
  std::size_t cap = largest;
  if (kind == "sidecars") {
    place = {R"({"annotations":[{"hides":false,"x":)", R"(}],"version":1})", 4};
    write(folder, "marks", marksDocument(largest));
  } else if (kind == "video-cuts") {
    place = {R"({"cuts":[[1,2]],"version":1,"x":)", "}", 2};
    cap = static_cast<std::size_t>(VideoEditStore::largestSidecar);
    write(folder, "most-cuts", cutsDocument(VideoEdit::maximumCuts));
    write(folder, "one-cut-too-many", cutsDocument(VideoEdit::maximumCuts + 1));
  } else if (kind == "settings") {
    place = {R"({"a":)", "}", 1};
    cap = DefaultsFileFormat::largestFile;
    write(folder, "settings", settingsDocument(std::min(largest, cap)));
  } else if (kind == "clipboard") {
    // The data itself is the array of marks.
    place = {"", "", 0};
    cap = MarksClipboard::largestData;
    write(folder, "marks", marksOnTheClipboard(std::min(largest, cap)));
    write(folder, "pen-of-numbers", penOfNumbers(std::min(largest, cap)));
  } else {
    std::fprintf(stderr, "FuzzSeeds: no such kind: %s\n", kind.c_str());
    return 2;
  }
  const std::size_t size = std::min(largest, cap);
  const std::size_t room = size - place.head.size() - place.tail.size();
  for (const auto& [name, bulk] : bulks) write(folder, name, place.head + bulk(room, place.depth) + place.tail);
  // The largest file read, and one byte more: quick to read whatever the size of the others,
  // yet too large for a short run to mutate, so only a run given inputs that large has them.
  if (kind != "sidecars" && largest >= cap) {
    write(folder, "at-the-cap", paddedTo(place.head + "0" + place.tail, cap));
    write(folder, "over-the-cap", paddedTo(place.head + "0" + place.tail, cap + 1));
  }
  return 0;
}
