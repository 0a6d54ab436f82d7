/*
 * Loads the keyframe fixture and compares computed values with it for the welcome tests. The table
 * function hands out the rows that become test parameters, and mismatches walks a row's
 * expectation and the actual JSON side by side, gathering a sentence for each difference instead
 * of stopping at the first.
 */
#include "tests/VorellCore/Welcome/WelcomeKeyframes.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace VorellTest::WelcomeKeyframes {

namespace {

// Parsed once, on the first call, and shared from then on. With exceptions turned off, a missing
// or malformed file gives a discarded value, which table checks for before it looks anything up.
const nlohmann::json& fixture() {
  static const nlohmann::json loaded = [] {
    std::ifstream file(std::filesystem::path(VORELL_TEST_FIXTURES) / "welcome" / "keyframes.json");
    return nlohmann::json::parse(file, nullptr, false);
  }();
  return loaded;
}

// The expectation's type decides how the two are compared. The path in `where` grows with the
// depth, as in "shots[0].zoom", and is empty at the top.
void collect(const nlohmann::json& expected, const nlohmann::json& actual, double tolerance, const std::string& where,
             std::vector<std::string>& found) {
  const std::string place = where.empty() ? "the frame" : where;
  if (expected.is_null()) {
    if (!actual.is_null()) found.push_back(place + " should be absent, is " + actual.dump());
    return;
  }
  if (expected.is_number()) {
    // The comparison below is written as "not within" so that NaN, for which every comparison is
    // false, counts as a mismatch.
    if (!actual.is_number()) {
      found.push_back(place + " should be " + expected.dump() + ", is " + actual.dump());
    } else if (!(std::fabs(actual.get<double>() - expected.get<double>()) <= tolerance)) {
      found.push_back(place + " should be " + expected.dump() + ", is " + actual.dump());
    }
    return;
  }
  if (expected.is_object()) {
    if (!actual.is_object()) {
      found.push_back(place + " should be present, is " + actual.dump());
      return;
    }
    // Just the expected keys are visited, so a row may describe part of a frame and leave the rest
    // open.
    for (const auto& [key, value] : expected.items()) {
      const std::string inner = where.empty() ? key : where + "." + key;
      if (!actual.contains(key)) {
        found.push_back(inner + " is no field of the frame");
      } else {
        collect(value, actual.at(key), tolerance, inner, found);
      }
    }
    return;
  }
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) {
      found.push_back(place + " should hold " + std::to_string(expected.size()) + " entries, is " + actual.dump());
      return;
    }
    for (std::size_t index = 0; index < expected.size(); ++index) {
      collect(expected[index], actual[index], tolerance, place + "[" + std::to_string(index) + "]", found);
    }
    return;
  }
  // Strings and booleans end up here and must be equal.
  if (expected != actual) found.push_back(place + " should be " + expected.dump() + ", is " + actual.dump());
}

}  // namespace

std::vector<Row> table(const std::string& name) {
  std::vector<Row> rows;
  if (fixture().is_discarded() || !fixture().contains(name)) return rows;
  for (const auto& entry : fixture().at(name)) rows.push_back({entry.at("name").get<std::string>(), entry});
  return rows;
}

std::vector<std::string> mismatches(const nlohmann::json& expected, const nlohmann::json& actual, double tolerance) {
  std::vector<std::string> found;
  collect(expected, actual, tolerance, "", found);
  return found;
}

double toleranceOf(const Row& row) {
  return row.values.value("tolerance", 1e-9);
}

QPointF point(const nlohmann::json& pair) {
  return {pair.at(0).get<double>(), pair.at(1).get<double>()};
}

}  // namespace VorellTest::WelcomeKeyframes
