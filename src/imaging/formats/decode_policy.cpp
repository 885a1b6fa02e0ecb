#include "imaging/formats/decode_policy.h"

#include "imaging/formats/file_kinds.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/processor_share.h"

namespace crovanta {
namespace {

bool IsJpegKind(const FileKindEntry& kind) { return &kind == &EntryOfFormat(ResultFormat::Jpeg); }

}  // namespace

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
  if (IsJpegKind(kind)) {
    ReadJpegFile(path, bitmap, policy);
  } else {
    kind.read(path, bitmap);
  }
}

std::unique_ptr<RowSource> OpenRowsOfKindUnder(const FileKindEntry& kind, const std::string& path,
                                               const DecodePolicy& policy) {
  if (IsJpegKind(kind)) return OpenJpegRowSource(path, policy);
  return kind.openRows ? kind.openRows(path) : nullptr;
}

}  // namespace crovanta
