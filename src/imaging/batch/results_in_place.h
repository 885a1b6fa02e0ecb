#pragma once
// The results a run has moved into place, to tell when a later file's result
// takes the place of an earlier one's (x.gif and x.jpg in one folder, or equal
// names under one chosen folder). The later one is kept, as the run always
// did; this only lets the run say so, and count results rather than writes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "imaging/files/result_file.h"

namespace crovanta {

class ResultsInPlace {
 public:
  // Notes the result of entry `index`, just moved into place. Returns the
  // index of the earlier entry whose result it replaced, if one did.
  std::optional<std::size_t> Note(std::size_t index, const ResultFile& result);

 private:
  // A result by its folder's identity and its name as the system compares
  // names, hashed: a few dozen bytes per result however long its path.
  std::unordered_map<std::uint64_t, std::size_t> entryOf_;
};

}  // namespace crovanta
