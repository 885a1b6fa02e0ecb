#pragma once
// The one table of the image file kinds the program knows: how each is read
// and written, the names it is recognised by and how the open dialog offers
// it. Reading, the batch's result names, crovanta-batch --format and the main
// window's filter list all come from here, so a new kind is one more entry.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imaging/colour/srgb_conversion.h"
#include "imaging/formats/row_source.h"
#include "imaging/formats/row_writer.h"
#include "imaging/work_bitmap.h"

namespace crovanta {

struct DecodePolicy;

// The formats results are written in.
enum class ResultFormat { Bmp, Png, Jpeg };

struct FileKindEntry {
  using Reader = void (*)(const std::string& path, WorkBitmap& bitmap);

  // The extensions a source of this kind is recognised by, lower case; the
  // first is also the extension of results written in this kind's format.
  std::span<const std::string_view> extensions;
  // The open dialog's entry for the kind; its patterns are the extensions.
  std::string_view filterText;
  Reader read;
  // The format a source of this kind is written in when no other is chosen.
  ResultFormat resultFormat;
  // A kind that is a result format itself: which one, and its name for
  // crovanta-batch --format. Empty for a read-only kind.
  std::optional<ResultFormat> ownFormat;
  std::string_view formatName;
  // The streaming batch's reader, for a kind that can give its rows in order
  // (nothing for one that cannot), and its writer of an own format.
  RowSourceOpener openRows;
  RowWriterFactory writeRows;
  // For a kind whose pictures are stored in more than one way (WebP's lossy
  // and lossless), the result format of the file at a path, told from its
  // header; nothing when resultFormat holds for every file.
  ResultFormat (*resultFormatOf)(const std::string& path) = nullptr;
  // For a kind whose pixels are taken as stored whatever profile the file
  // carries: that profile, for a conversion to sRGB asked for by the user
  // (crovanta-batch --srgb). The newer kinds' readers convert always.
  EmbeddedColour (*readColour)(const std::string& path) = nullptr;
  // For a kind whose reader has choices to make (JPEG: stages, bands, the
  // processors it may keep busy), its whole read and its rows under a run's
  // decode policy; nothing where read and openRows hold for every run.
  void (*readUnder)(const std::string& path, WorkBitmap& bitmap, const DecodePolicy& policy) = nullptr;
  std::unique_ptr<RowSource> (*openRowsUnder)(const std::string& path,
                                              const DecodePolicy& policy) = nullptr;
};

// Every kind, in the order the open dialog offers them.
std::span<const FileKindEntry> FileKinds();

// The entry whose extensions hold kind (as FileKind gives it), or none.
const FileKindEntry* FileKindFor(std::string_view kind);
// The format a source of this kind at path is written in when no other is chosen.
ResultFormat DefaultResultFormat(const FileKindEntry& kind, const std::string& path);
// The entry that is the given result format itself.
const FileKindEntry& EntryOfFormat(ResultFormat format);
// The result format crovanta-batch --format knows by this name, or none.
std::optional<ResultFormat> ResultFormatNamed(std::string_view name);

}  // namespace crovanta
