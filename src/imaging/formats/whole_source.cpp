#include "imaging/formats/whole_source.h"

#include <new>

#include "imaging/formats/read_budget.h"
#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"

namespace crovanta {

std::vector<std::uint8_t> ReadWholeSource(const std::string& path) {
  SourceStream stream(path);
  const std::uint64_t size = stream.Size();
  // No picture the budget admits needs a larger file; a larger one would only
  // take memory the picture is to have.
  if (size > static_cast<std::uint64_t>(ReadBudgetBytes())) throw SourceTooLargeError(path);
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw SourceTooLargeError(path);
  }
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace crovanta
