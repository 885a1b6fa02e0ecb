#pragma once
// The batch's streaming path: the source's rows flow through the cut and the
// scaler into the result's writer, and no full-size picture is ever held. It
// writes exactly the bytes of the whole-picture path (read, CutAndFit, write).
//
// It takes on only what it can finish exactly as that path would: a source
// whose kind gives its rows in order, edges that fit inside the picture and a
// result with pixels. In every other case it gives up without a trace (no
// message, no field changed, no file left) and the caller takes the
// whole-picture path, which then meets the condition itself.
//
// Errors are raised here as that path would raise them, so that no picture is
// ever read a second time: a source that fails while it is opened or decoded
// raises its reader's own error (the whole-picture read drains the same
// decoder), without a trace; an error of the result's side (a size beyond the
// limits, an output folder that cannot be written into, a failed write)
// is raised once the rest of the source has been decoded and found sound, as
// that path reads the whole picture before it writes, with the "New value"
// fill-in that path makes before it meets the error.
#include <functional>
#include <memory>
#include <string>

#include "imaging/formats/image_files.h"
#include "imaging/formats/row_writer.h"
#include "imaging/settings_source.h"

namespace crovanta {

class ResultFile;
class OpenFolder;

// How a streamed source's rows are opened: a row source's opener, or one
// bound to a decode policy.
using RowsOpener = std::function<std::unique_ptr<RowSource>(const std::string& path)>;

struct StreamOptions {
  // Decode on a thread of its own while this thread scales and writes.
  bool overlapDecoding = true;
  // Decoded rows the decoding thread may hold ahead of the scaler.
  int queuedRows = 64;
};

// The finished result of source at outputName, closed but not yet moved into
// place; nothing when the whole-picture path must make it. The "New value"
// fill-in reaches settings only with a finished result or an error of the
// result's side. Raises the reader's ImageError for a source that cannot be
// opened or is damaged. The source's rows come from openRows, by default the
// row source its kind names.
std::unique_ptr<ResultFile> StreamResult(const std::string& source, const std::string& outputName,
                                         RowWriterFactory writer, SettingsSource& settings,
                                         const StreamOptions& options = {},
                                         const RowsOpener& openRows = OpenRowSource);
// The same with the result made in folder, held open by the caller.
std::unique_ptr<ResultFile> StreamResultIn(std::shared_ptr<const OpenFolder> folder,
                                           const std::string& source, const std::string& outputName,
                                           RowWriterFactory writer, SettingsSource& settings,
                                           const StreamOptions& options = {},
                                           const RowsOpener& openRows = OpenRowSource);

}  // namespace crovanta
