#include "imaging/formats/jpeg_read_limits.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace crovanta {
namespace {

std::int64_t RoundUp(std::int64_t value, std::int64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// Every block of every component, as the header declares them.
std::int64_t BlocksInPicture(const jpeg_decompress_struct& cinfo) {
  std::int64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    blocks += std::int64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  return blocks;
}

// The blocks the scan now being read covers, padding of its MCUs included.
std::int64_t BlocksInScan(const jpeg_decompress_struct& cinfo) {
  return std::int64_t{cinfo.MCUs_per_row} * cinfo.MCU_rows_in_scan * cinfo.blocks_in_MCU;
}

// Row buffers of the sequential path (sampling, upsampling, colour conversion):
// a few MCU rows of the output, generously.
std::int64_t RowBufferBytes(const jpeg_decompress_struct& cinfo) {
  const std::int64_t rows = std::int64_t{cinfo.max_v_samp_factor} * DCTSIZE * 4;
  return std::int64_t{cinfo.output_width} * std::max(cinfo.num_components, 4) * rows;
}

// Whole-picture coefficient arrays, as the library sizes them, with the
// pointer it keeps to each of their rows.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  std::int64_t blocks = 0;
  std::int64_t rows = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    const std::int64_t componentRows = RoundUp(component.height_in_blocks, component.v_samp_factor);
    blocks += RoundUp(component.width_in_blocks, component.h_samp_factor) * componentRows;
    rows += componentRows;
  }
  return blocks * DCTSIZE2 * std::int64_t{sizeof(JCOEF)} + rows * std::int64_t{sizeof(JBLOCKROW)};
}

// The library's tables and the first chunks of its memory pools, whatever the
// picture: about 30 KiB measured, with room to spare.
constexpr std::int64_t kLibraryTablesBytes = 256 << 10;

}  // namespace

std::int64_t JpegDecoderBytes(const jpeg_decompress_struct& cinfo) {
  // The library's own rule for keeping them, taken at the first scan.
  const bool keepsCoefficients = cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
  return kLibraryTablesBytes + RowBufferBytes(cinfo) +
         (keepsCoefficients ? CoefficientBytes(cinfo) : 0);
}

void LimitJpegMemory(jpeg_decompress_struct& cinfo, std::int64_t allowance) {
  cinfo.mem->max_memory_to_use =
      static_cast<long>(std::min<std::int64_t>(allowance, std::numeric_limits<long>::max()));
}

void JpegWorkLimit::AttachTo(jpeg_decompress_struct& cinfo) {
  static_assert(std::is_standard_layout_v<JpegWorkLimit>);
  manager_.progress_monitor = OnProgress;
  cinfo.progress = &manager_;
}

// Called as the decoder goes; a new scan is counted whole at its first call,
// before the decoder has visited its blocks.
void JpegWorkLimit::OnProgress(j_common_ptr common) {
  auto* limit = reinterpret_cast<JpegWorkLimit*>(common->progress);
  const auto& cinfo = *reinterpret_cast<const jpeg_decompress_struct*>(common);
  if (cinfo.input_scan_number == limit->countedScan_) return;
  limit->countedScan_ = cinfo.input_scan_number;
  limit->blocksVisited_ += BlocksInScan(cinfo);
  if (limit->blocksVisited_ > std::int64_t{kMaxScanPasses} * BlocksInPicture(cinfo)) {
    LeaveJpegTrap(*limit->trap_, "JPEG image is not valid: it has too many scans for its size");
  }
}

}  // namespace crovanta
