#pragma once

#include <gtest/gtest.h>

#include <string>

namespace VorellTest {

// Names a table's row after its `name` field in test output.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
    return std::string(row.param.name);
  }
};

}  // namespace VorellTest
