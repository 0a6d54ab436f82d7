#pragma once

#include <QPointF>

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace VorellTest::WelcomeKeyframes {

// One row of a table in the welcome's keyframe fixture: its name and its values.
struct Row {
  std::string name;
  nlohmann::json values;
};

// Names the row in test output instead of dumping its bytes.
inline void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// The rows of one table of tests/VorellCore/Fixtures/welcome/keyframes.json; none when the file
// or the table is missing (the parameterised suite then fails as not instantiated).
std::vector<Row> table(const std::string& name);

// How `actual` departs from the row's expectation: every number within the tolerance, null as
// absent, arrays of the same length, and every expected key a field of `actual` (so that a
// misspelt key cannot pass unchecked). Empty when it matches.
std::vector<std::string> mismatches(const nlohmann::json& expected, const nlohmann::json& actual, double tolerance);

// The row's "tolerance", or 1e-9.
double toleranceOf(const Row& row);

QPointF point(const nlohmann::json& pair);

}  // namespace VorellTest::WelcomeKeyframes
