/*
 * Reduces each result to a 64-bit key and keeps, per key, the index of the entry that last wrote
 * there.
 */
#include "imaging/batch/results_in_place.h"

#include <string>

#include "imaging/files/file_system.h"
#include "imaging/files/result_file_os.h"
#include "imaging/files/temp_file_names.h"

namespace crovanta {
namespace {

// Takes value in as eight FNV-1a steps, lowest byte first.
std::uint64_t Mixed(std::uint64_t hash, std::uint64_t value) {
  for (int byte = 0; byte < 8; ++byte) {
    hash ^= (value >> (8 * byte)) & 0xff;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::uint64_t KeyOf(const ResultFile& result) {
  std::uint64_t hash = 14695981039346656037ull;
  const FileIdentity folder = IdentityOf(result.Folder()).value_or(FileIdentity{});
  hash = Mixed(Mixed(hash, folder.device), folder.file);
  const std::string name = Utf8FromPath(FoldedForComparison(PathFromUtf8(FileNameOf(result.Path()))));
  for (const char c : name) {
    // Where char is signed, a UTF-8 byte from 0x80 up would otherwise sign-extend into the upper
    // bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::optional<std::size_t> ResultsInPlace::Note(std::size_t index, const ResultFile& result) {
  const auto [place, isNew] = entryOf_.try_emplace(KeyOf(result), index);
  if (isNew) return std::nullopt;
  // try_emplace left the old index in place, so entries 2, 5 and 9 with one key return nothing, 2
  // and 5.
  const std::size_t earlier = place->second;
  place->second = index;
  return earlier;
}

}  // namespace crovanta
