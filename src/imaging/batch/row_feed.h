#pragma once
// The source rows of one picture, in order, for the streaming path. The rows
// are decoded either on the calling thread or on a decoding thread of their
// own, a bounded queue of rows ahead of the caller, so that decoding overlaps
// the scaling and writing of the rows before.
#include <cstdint>
#include <memory>

#include "imaging/formats/row_source.h"

namespace crovanta {

class RowFeed {
 public:
  virtual ~RowFeed() = default;
  // The next source row. It and the row handed out before it stay valid until
  // the following call. Raises the source's error for a damaged file.
  virtual const std::uint8_t* Next() = 0;
};

// Decodes each row when it is asked for.
std::unique_ptr<RowFeed> MakeDirectRowFeed(RowSource& source);

// Decodes on a thread of its own, at most queuedRows (3 or more) rows ahead of
// what the caller holds. Destroying the feed stops the thread, also halfway.
std::unique_ptr<RowFeed> MakeDecodingThreadFeed(RowSource& source, int queuedRows);

}  // namespace crovanta
