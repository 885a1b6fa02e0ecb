/*
 * Applies a decode policy where a kind's table entry has a function that takes one, and falls back
 * to the plain reader otherwise, so a caller can pass a policy whatever the kind.
 */
#include "imaging/formats/decode_policy.h"

#include "imaging/formats/file_kinds.h"
#include "imaging/processor_share.h"

namespace crovanta {

int ProcessorsFor(const DecodePolicy& policy) {
  return policy.processors > 0 ? policy.processors : ProcessorCount();
}

DecodePolicy OneDecoderPolicy() {
  DecodePolicy policy;
  policy.staging = JpegStageUse::Never;
  policy.banding.forcedBands = 1;
  return policy;
}

void ReadOfKindUnder(const FileKindEntry& kind, const std::string& path, WorkBitmap& bitmap,
                     const DecodePolicy& policy) {
  if (kind.readUnder)
    kind.readUnder(path, bitmap, policy);
  else
    kind.read(path, bitmap);
}

std::unique_ptr<RowSource> OpenRowsOfKindUnder(const FileKindEntry& kind, const std::string& path,
                                               const DecodePolicy& policy) {
  if (kind.openRowsUnder) return kind.openRowsUnder(path, policy);
  // An opener may itself return null, as the BMP one does for run-length data, so a caller must be
  // ready to read the picture whole.
  return kind.openRows ? kind.openRows(path) : nullptr;
}

}  // namespace crovanta
