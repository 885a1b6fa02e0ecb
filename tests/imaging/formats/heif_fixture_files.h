#pragma once
// The HEIF and AVIF files kept in tests/imaging/formats/heif, built into the tests.
#include <cstdint>
#include <string>
#include <vector>

namespace crovanta::testing {

std::vector<std::uint8_t> HeifFixtureBytes(const std::string& name);

}  // namespace crovanta::testing
