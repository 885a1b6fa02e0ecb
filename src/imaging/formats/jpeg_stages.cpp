#include "imaging/formats/jpeg_stages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

// The ring holds a few rows of MCUs, to smooth out the rows that cost more
// than others (a photograph's row holds about 300 KB of coefficients); a
// narrow picture's short rows get more of them, a very wide picture's fewer,
// down to the two that a pipeline needs.
constexpr int kMinRingRows = 8;
constexpr int kMaxRingRows = 64;
constexpr std::int64_t kRingBytes = std::int64_t{2} << 20;
constexpr std::int64_t kMaxRingBytes = std::int64_t{8} << 20;
// Short rows are handed over several at a time, so that the lock is taken
// about once per this many bytes of coefficients, not once per row.
constexpr std::int64_t kHandOverBytes = std::int64_t{128} << 10;

// Markers (libjpeg names only some of them).
constexpr int kStartOfScan = 0xDA;
constexpr int kHuffmanTables = 0xC4;
constexpr int kRestartInterval = 0xDD;
constexpr int kBaselineFrame = 0xC0;
constexpr int kExtendedFrame = 0xC1;
constexpr int kStartOfImage = 0xD8;

// The library asking for coefficients other than row by row, in arrays of the
// frame's sizes: never seen in the libraries staging was checked on.
constexpr const char* kUnexpectedAccess =
    "JPEG decoder: coefficients asked for in an unexpected order or size";

int RoundUp(JDIMENSION value, int multiple) {
  return static_cast<int>((value + JDIMENSION(multiple) - 1) / JDIMENSION(multiple) * JDIMENSION(multiple));
}

// Coefficient bytes of one row of MCUs, every component.
std::int64_t ImcuRowBytes(const jpeg_decompress_struct& cinfo) {
  std::int64_t bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    bytes += std::int64_t{RoundUp(component.width_in_blocks, component.h_samp_factor)} *
             component.v_samp_factor * std::int64_t{sizeof(JBLOCK)};
  }
  return bytes;
}

struct RingSize {
  int rows = 0;      // 0: too wide for the ring's cap
  int handOver = 1;  // rows handed over per lock
  std::int64_t bytes = 0;  // with the pixel decoder's scratch row
};

// rows: forced by the built-in check; 0: sized to the picture.
RingSize SizeRing(const jpeg_decompress_struct& cinfo, int forcedRows) {
  const std::int64_t rowBytes = std::max<std::int64_t>(ImcuRowBytes(cinfo), 1);
  const int pictureRows = std::max(int(cinfo.total_iMCU_rows), 1);
  RingSize size;
  size.rows = forcedRows;
  if (forcedRows == 0) {
    const auto byBytes = static_cast<int>(std::min<std::int64_t>(kRingBytes / rowBytes, kMaxRingRows));
    size.rows = std::min({std::max(kMinRingRows, byBytes), pictureRows,
                          static_cast<int>(std::min<std::int64_t>(kMaxRingBytes / rowBytes, kMaxRingRows))});
    if (size.rows < 2) return RingSize{};
  }
  size.handOver = static_cast<int>(std::clamp<std::int64_t>(kHandOverBytes / rowBytes, 1, std::max(size.rows / 4, 1)));
  size.bytes = rowBytes * (size.rows + 1);
  return size;
}

// One component's coefficients for the ring's rows of MCUs: each row of MCUs
// holds the component's block rows of it, one after the other, so a row of
// MCUs is one piece of memory. Left as allocated: the entropy decoder clears
// each row before it fills it.
struct ComponentRing {
  ComponentRing(const jpeg_component_info& component, int rowsOfMcus)
      : blocksWide(RoundUp(component.width_in_blocks, component.h_samp_factor)),
        blockRowsPerImcu(component.v_samp_factor),
        blockRowsInPicture(RoundUp(component.height_in_blocks, component.v_samp_factor)),
        ringRows(rowsOfMcus),
        blocks(new JBLOCK[std::size_t(blocksWide) * std::size_t(blockRowsPerImcu) * std::size_t(rowsOfMcus)]),
        scratch(new JBLOCK[std::size_t(blocksWide) * std::size_t(blockRowsPerImcu)]) {
    for (int r = 0; r < blockRowsPerImcu * ringRows; ++r) rows.push_back(&blocks[RowStart(r)]);
    for (int r = 0; r < blockRowsPerImcu; ++r) scratchRows.push_back(&scratch[RowStart(r)]);
  }

  std::size_t RowStart(int blockRow) const { return std::size_t(blocksWide) * std::size_t(blockRow); }
  std::size_t ImcuBytes() const { return RowStart(blockRowsPerImcu) * sizeof(JBLOCK); }
  JBLOCKARRAY Slot(int imcuRow) {
    return &rows[std::size_t(imcuRow % ringRows) * std::size_t(blockRowsPerImcu)];
  }
  // Exactly row imcuRow of MCUs, whole.
  bool IsImcuRow(JDIMENSION startRow, JDIMENSION rowCount, int imcuRow) const {
    return int(rowCount) == blockRowsPerImcu && std::int64_t{startRow} == std::int64_t{imcuRow} * blockRowsPerImcu;
  }

  int blocksWide;
  int blockRowsPerImcu;
  int blockRowsInPicture;
  int ringRows;
  std::unique_ptr<JBLOCK[]> blocks;
  std::vector<JBLOCKROW> rows;
  std::unique_ptr<JBLOCK[]> scratch;  // where the pixel decoder's own input side writes, unread
  std::vector<JBLOCKROW> scratchRows;
  // The rows each side asks for next (the pixel side's output: the row it reads).
  int entropyNext = 0;
  int pixelInputNext = 0;
  int pixelOutputRow = 0;
};

void Append(std::vector<JOCTET>& bytes, std::initializer_list<int> values) {
  for (int value : values) bytes.push_back(static_cast<JOCTET>(value));
}

// DHT: each table the scan uses gets one code, "0", for the symbol 0 (in a DC
// table a difference of size 0, in an AC table the end of the block); then
// DRI: no restarts.
std::vector<JOCTET> ZeroScanTables(const jpeg_decompress_struct& cinfo) {
  std::vector<JOCTET> tables;
  Append(tables, {0xFF, kHuffmanTables, 0, 0});
  for (int i = 0; i < cinfo.comps_in_scan; ++i) {
    const jpeg_component_info& component = *cinfo.cur_comp_info[i];
    for (const int tableId : {component.dc_tbl_no, 0x10 | component.ac_tbl_no}) {
      Append(tables, {tableId, 1});  // one code of length 1 ...
      tables.insert(tables.end(), 15, 0);
      Append(tables, {0});  // ... for the symbol 0
    }
  }
  const std::size_t length = tables.size() - 2;
  tables[2] = static_cast<JOCTET>(length >> 8);
  tables[3] = static_cast<JOCTET>(length & 0xFF);
  Append(tables, {0xFF, kRestartInterval, 0, 4, 0, 0});
  return tables;
}

// The pixel decoder's file: the kept header up to its scan, the one-code
// tables, the scan header; then (PixelInput) an end marker, so that its input
// side finds no coded data, leaves every block as it is, and ends.
std::vector<JOCTET> PixelDecoderHeader(const std::vector<JOCTET>& kept, const jpeg_decompress_struct& cinfo) {
  const std::size_t scanHeaderBytes = 2 + 6 + 2 * std::size_t(cinfo.comps_in_scan);
  if (kept.size() < scanHeaderBytes) return {};
  const std::size_t scanStart = kept.size() - scanHeaderBytes;
  if (kept[scanStart] != 0xFF || kept[scanStart + 1] != kStartOfScan) return {};
  std::vector<JOCTET> header(kept.begin(), kept.begin() + std::ptrdiff_t(scanStart));
  const std::vector<JOCTET> tables = ZeroScanTables(cinfo);
  header.insert(header.end(), tables.begin(), tables.end());
  header.insert(header.end(), kept.begin() + std::ptrdiff_t(scanStart), kept.end());
  return header;
}

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void NoSourceAction(j_decompress_ptr) {}

boolean ServeEndOfImage(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void SkipServedBytes(j_decompress_ptr cinfo, long count) {
  while (count > static_cast<long>(cinfo->src->bytes_in_buffer)) {
    count -= static_cast<long>(cinfo->src->bytes_in_buffer);
    ServeEndOfImage(cinfo);
  }
  if (count > 0) {
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

// The pixel decoder's input has no coded data, as its messages say; they are
// about our stand-in scan, never the file.
void IgnoreMessage(j_common_ptr, int) {}

// The trapped functions hold nothing with a destructor: libjpeg's errors
// leave them through longjmp.

bool StartTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap) {
  if (setjmp(trap.jump)) return false;
  jpeg_start_decompress(&cinfo);
  return true;
}

bool ReadHeaderTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap) {
  if (setjmp(trap.jump)) return false;
  jpeg_read_header(&cinfo, TRUE);
  return true;
}

bool StartOutputTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap) {
  if (setjmp(trap.jump)) return false;
  jpeg_start_decompress(&cinfo);
  jpeg_start_output(&cinfo, 1);
  return true;
}

bool ConsumeRowTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, int& result) {
  if (setjmp(trap.jump)) return false;
  result = jpeg_consume_input(&cinfo);
  return true;
}

JpegErrorTrap& TrapOf(j_common_ptr cinfo) { return *reinterpret_cast<JpegErrorTrap*>(cinfo->err); }

[[noreturn]] void LeaveUnexpected(j_common_ptr cinfo) { LeaveJpegTrap(TrapOf(cinfo), kUnexpectedAccess); }

jvirt_sarray_ptr RequestSampleArray(j_common_ptr cinfo, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION) {
  LeaveUnexpected(cinfo);
}

}  // namespace

class JpegStages {
 public:
  JpegStages(OpenedJpeg& jpeg, std::unique_ptr<OpenedJpeg> entropy, std::vector<JOCTET> pixelHeader,
             RingSize ring, SpareProcessor processor);
  ~JpegStages();
  JpegStages(const JpegStages&) = delete;
  JpegStages& operator=(const JpegStages&) = delete;

  // Starts both decoders, the pixel decoder first, and the entropy thread.
  // false when a decoder refuses to start; staging is then turned off for
  // the run when the library asked for its coefficients otherwise.
  bool Start(bool withThread, std::int64_t memoryLimit);
  std::unique_ptr<JpegDecompressor> TakePixelDecoder() { return std::move(pixelDecoder_); }

 private:
  static JpegStages& Of(j_common_ptr cinfo) { return *static_cast<JpegStages*>(cinfo->client_data); }
  static jvirt_barray_ptr RequestArray(j_common_ptr cinfo, int, boolean, JDIMENSION blocksWide,
                                       JDIMENSION blockRows, JDIMENSION accessRows);
  static void RealizeArrays(j_common_ptr cinfo);
  static JBLOCKARRAY AccessForEntropy(j_common_ptr cinfo, jvirt_barray_ptr array,
                                      JDIMENSION startRow, JDIMENSION rowCount, boolean writable);
  static JBLOCKARRAY AccessForPixels(j_common_ptr cinfo, jvirt_barray_ptr array,
                                     JDIMENSION startRow, JDIMENSION rowCount, boolean writable);
  static ComponentRing& RingOf(j_common_ptr cinfo, jvirt_barray_ptr array);
  bool IsEntropySide(j_common_ptr cinfo) const {
    return cinfo == reinterpret_cast<j_common_ptr>(&entropy_->decoder->Info());
  }
  void InstallRing(jpeg_decompress_struct& cinfo, bool entropySide);
  bool StartFailed(JpegErrorTrap& trap);

  // A few more rows of MCUs into the ring, on the entropy thread or, without
  // one, on the caller's; false once the scan is done, failed or stopped.
  bool DecodeNextRows();
  // Whether the entropy decoder's last call decoded row row of MCUs, and no other.
  bool DecodedExactly(int row) const;
  // Waits until row imcuRow is in the ring and frees the rows above it; false
  // when the entropy decoder failed first.
  bool AwaitRow(int imcuRow);

  std::unique_ptr<OpenedJpeg> entropy_;
  jpeg_source_mgr pixelInput_{};
  std::vector<JOCTET> pixelHeader_;
  std::unique_ptr<JpegDecompressor> pixelDecoder_;
  JpegRowLayout layout_;
  std::vector<long> frame_;
  SpareProcessor processor_;
  // The read's policy: where a fault is recorded, and the tests' distortion.
  const std::shared_ptr<StagingFaults> faults_;
  const JpegRequestDistortion distortion_;
  const int ringRows_;
  const int handOver_;
  const int totalRows_;
  std::vector<ComponentRing> ring_;
  void (*libraryRealize_)(j_common_ptr) = nullptr;
  std::size_t entropyRequests_ = 0;
  std::size_t pixelRequests_ = 0;
  // The pixel side's view, kept between its locks: rows known decoded, and
  // the row it last said it reads.
  int knownDecoded_ = 0;
  int publishedReading_ = 0;

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_ while the thread runs:
  int decoded_ = 0;  // rows of MCUs decoded, from the top
  int reading_ = 0;  // the row the pixel decoder reads; the ring's rows above it are free
  bool failed_ = false;  // the entropy decoder's error is in its trap
  bool finished_ = false;
  bool stopping_ = false;
};

JpegStages::JpegStages(OpenedJpeg& jpeg, std::unique_ptr<OpenedJpeg> entropy, std::vector<JOCTET> pixelHeader,
                       RingSize ring, SpareProcessor processor)
    : entropy_(std::move(entropy)),
      pixelHeader_(std::move(pixelHeader)),
      pixelDecoder_(std::make_unique<JpegDecompressor>()),
      layout_(jpeg.plan.layout),
      frame_(FrameSignature(jpeg.decoder->Info(), false)),
      processor_(std::move(processor)),
      faults_(jpeg.policy.stagingFaults),
      distortion_(jpeg.policy.requests),
      ringRows_(ring.rows),
      handOver_(ring.handOver),
      totalRows_(static_cast<int>(jpeg.decoder->Info().total_iMCU_rows)) {
  const jpeg_decompress_struct& cinfo = jpeg.decoder->Info();
  ring_.reserve(std::size_t(cinfo.num_components));
  for (int c = 0; c < cinfo.num_components; ++c) ring_.emplace_back(cinfo.comp_info[c], ringRows_);
}

JpegStages::~JpegStages() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool JpegStages::StartFailed(JpegErrorTrap& trap) {
  if (IsStagingFault(trap)) faults_->Record();
  return false;
}

bool JpegStages::Start(bool withThread, std::int64_t memoryLimit) {
  jpeg_decompress_struct& pixels = pixelDecoder_->Info();
  pixels.err->emit_message = IgnoreMessage;
  pixelInput_.init_source = NoSourceAction;
  pixelInput_.fill_input_buffer = ServeEndOfImage;
  pixelInput_.skip_input_data = SkipServedBytes;
  pixelInput_.resync_to_restart = jpeg_resync_to_restart;
  pixelInput_.term_source = NoSourceAction;
  pixelInput_.next_input_byte = pixelHeader_.data();
  pixelInput_.bytes_in_buffer = pixelHeader_.size();
  pixels.src = &pixelInput_;
  if (!ReadHeaderTrapped(pixels, pixelDecoder_->Trap())) return false;
  if (FrameSignature(pixels, false) != frame_) return false;
  ApplyDecoderSettings(pixels, layout_);
  LimitJpegMemory(pixels, memoryLimit);
  pixels.buffered_image = TRUE;
  InstallRing(pixels, false);
  if (!StartOutputTrapped(pixels, pixelDecoder_->Trap())) return StartFailed(pixelDecoder_->Trap());

  jpeg_decompress_struct& entropy = entropy_->decoder->Info();
  InstallRing(entropy, true);
  entropy.buffered_image = TRUE;
  if (!StartTrapped(entropy, entropy_->decoder->Trap())) return StartFailed(entropy_->decoder->Trap());

  if (!withThread) return true;
  try {
    thread_ = std::thread([this] {
      while (DecodeNextRows()) {
      }
    });
  } catch (const std::system_error&) {
    // The rows are then entropy-decoded on the caller's thread as it needs them.
  }
  return true;
}

// Both decoders ask their memory managers for one coefficient array per
// component, in the frame's order, and for nothing else; the arrays are the
// ring's components.
void JpegStages::InstallRing(jpeg_decompress_struct& cinfo, bool entropySide) {
  cinfo.client_data = this;
  libraryRealize_ = cinfo.mem->realize_virt_arrays;
  cinfo.mem->request_virt_barray = RequestArray;
  cinfo.mem->request_virt_sarray = RequestSampleArray;
  cinfo.mem->realize_virt_arrays = RealizeArrays;
  cinfo.mem->access_virt_barray = entropySide ? AccessForEntropy : AccessForPixels;
}

jvirt_barray_ptr JpegStages::RequestArray(j_common_ptr cinfo, int, boolean, JDIMENSION blocksWide,
                                          JDIMENSION blockRows, JDIMENSION accessRows) {
  JpegStages& stages = Of(cinfo);
  std::size_t index = stages.IsEntropySide(cinfo) ? stages.entropyRequests_++ : stages.pixelRequests_++;
  switch (stages.distortion_) {
    case JpegRequestDistortion::ComponentsSwapped:
      if (index < 2 && stages.ring_.size() >= 2) index ^= 1;
      break;
    case JpegRequestDistortion::OneBlockWider: ++blocksWide; break;
    case JpegRequestDistortion::SampleArray:
      cinfo->mem->request_virt_sarray(cinfo, JPOOL_IMAGE, FALSE, blocksWide, blockRows, accessRows);
      break;
    default: break;
  }
  if (index >= stages.ring_.size()) LeaveUnexpected(cinfo);
  const ComponentRing& ring = stages.ring_[index];
  if (int(blocksWide) != ring.blocksWide || int(blockRows) != ring.blockRowsInPicture ||
      int(accessRows) != ring.blockRowsPerImcu) {
    LeaveUnexpected(cinfo);
  }
  // A handle the library only ever gives back to the methods here.
  return reinterpret_cast<jvirt_barray_ptr>(index + 1);
}

// Every component's array must have been asked for; the library's own arrays
// (none at our settings) are still made by it.
void JpegStages::RealizeArrays(j_common_ptr cinfo) {
  JpegStages& stages = Of(cinfo);
  const std::size_t requests = stages.IsEntropySide(cinfo) ? stages.entropyRequests_ : stages.pixelRequests_;
  if (requests != stages.ring_.size()) LeaveUnexpected(cinfo);
  stages.libraryRealize_(cinfo);
}

ComponentRing& JpegStages::RingOf(j_common_ptr cinfo, jvirt_barray_ptr array) {
  JpegStages& stages = Of(cinfo);
  const auto handle = reinterpret_cast<std::size_t>(array);
  if (handle == 0 || handle > stages.ring_.size()) LeaveUnexpected(cinfo);
  return stages.ring_[handle - 1];
}

// The entropy decoder fills the next row of MCUs, and only that; it writes
// only the coefficients that are not zero, so the row is cleared first.
JBLOCKARRAY JpegStages::AccessForEntropy(j_common_ptr cinfo, jvirt_barray_ptr array,
                                         JDIMENSION startRow, JDIMENSION rowCount, boolean writable) {
  ComponentRing& ring = RingOf(cinfo, array);
  const int row = ring.entropyNext;
  if (Of(cinfo).distortion_ == JpegRequestDistortion::RowSkippedHalfway && row == 2) {
    startRow += JDIMENSION(ring.blockRowsPerImcu);
  }
  if (!writable || !ring.IsImcuRow(startRow, rowCount, row)) LeaveUnexpected(cinfo);
  ++ring.entropyNext;
  JBLOCKARRAY slot = ring.Slot(row);
  std::memset(slot[0], 0, ring.ImcuBytes());
  return slot;
}

// The pixel decoder's input side writes its blocks, row after row, where
// nobody reads them; its output side reads the entropy decoder's rows, each
// row again or the next.
JBLOCKARRAY JpegStages::AccessForPixels(j_common_ptr cinfo, jvirt_barray_ptr array,
                                        JDIMENSION startRow, JDIMENSION rowCount, boolean writable) {
  ComponentRing& ring = RingOf(cinfo, array);
  if (writable) {
    if (!ring.IsImcuRow(startRow, rowCount, ring.pixelInputNext)) LeaveUnexpected(cinfo);
    ++ring.pixelInputNext;
    return ring.scratchRows.data();
  }
  int row = ring.pixelOutputRow;
  if (!ring.IsImcuRow(startRow, rowCount, row)) {
    ++row;
    if (!ring.IsImcuRow(startRow, rowCount, row)) LeaveUnexpected(cinfo);
  }
  ring.pixelOutputRow = row;
  JpegStages& stages = Of(cinfo);
  if (!stages.AwaitRow(row)) LeaveJpegTrapAs(TrapOf(cinfo), stages.entropy_->decoder->Trap());
  return ring.Slot(row);
}

bool JpegStages::DecodedExactly(int row) const {
  if (int(entropy_->decoder->Info().input_iMCU_row) != std::min(row + 1, totalRows_)) return false;
  return std::all_of(ring_.begin(), ring_.end(),
                     [&](const ComponentRing& ring) { return ring.entropyNext == row + 1; });
}

bool JpegStages::DecodeNextRows() {
  int row = 0;
  int end = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return decoded_ < reading_ + ringRows_ || stopping_; });
    if (stopping_ || finished_) return false;
    row = decoded_;
    end = std::min({reading_ + ringRows_, row + handOver_, totalRows_});
  }
  JpegErrorTrap& trap = entropy_->decoder->Trap();
  bool failed = false;
  for (; row < end; ++row) {
    int result = JPEG_SUSPENDED;
    failed = !ConsumeRowTrapped(entropy_->decoder->Info(), trap, result);
    if (!failed && !DecodedExactly(row)) {
      trap.ownMessage = kUnexpectedAccess;
      failed = true;
    }
    if (failed) break;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    decoded_ = row;
    failed_ = failed;
    finished_ = failed || row >= totalRows_;
  }
  changed_.notify_all();
  return !failed && row < totalRows_;
}

bool JpegStages::AwaitRow(int imcuRow) {
  if (!thread_.joinable()) {
    reading_ = imcuRow;
    while (decoded_ <= imcuRow && !finished_ && DecodeNextRows()) {
    }
    return decoded_ > imcuRow;
  }
  // Rows known decoded are read without the lock; the row read is told the
  // entropy thread every few rows, which frees the ring's rows above it.
  if (imcuRow < knownDecoded_ && imcuRow < publishedReading_ + handOver_) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  if (reading_ != imcuRow) {
    reading_ = imcuRow;
    changed_.notify_all();
  }
  publishedReading_ = imcuRow;
  changed_.wait(lock, [&] { return decoded_ > imcuRow || finished_; });
  knownDecoded_ = decoded_;
  return decoded_ > imcuRow;
}

void JpegStagesDeleter::operator()(JpegStages* stages) const { delete stages; }

namespace {

struct StageOptions {
  bool withThread = true;
  int ringRows = 0;  // 0: sized to the picture
};

bool Stage(OpenedJpeg& jpeg, SpareProcessor processor, const StageOptions& options) {
  const RingSize ring = SizeRing(jpeg.decoder->Info(), options.ringRows);
  if (ring.rows < 2) return false;
  const KeptJpegHeader* kept = jpeg.KeepHeader();
  if (kept == nullptr || !IsStageableFrame(kept->bytes)) return false;
  std::vector<JOCTET> pixelHeader = PixelDecoderHeader(kept->bytes, jpeg.decoder->Info());
  if (pixelHeader.empty()) return false;
  // The ring, the entropy decoder and the pixel decoder with its header.
  const std::int64_t extra = ring.bytes + 2 * jpeg.plan.decoderBytes + std::int64_t(pixelHeader.size());
  if (!jpeg.TakeFromBudget(extra)) return false;
  std::unique_ptr<OpenedJpeg> entropy = jpeg.Twin();
  if (!entropy) return false;
  std::unique_ptr<JpegStages, JpegStagesDeleter> stages;
  try {
    stages.reset(new JpegStages(jpeg, std::move(entropy), std::move(pixelHeader), ring, std::move(processor)));
  } catch (const std::bad_alloc&) {
    return false;  // no room for the ring: one decoder
  }
  if (!stages->Start(options.withThread, jpeg.decoderMemoryLimit)) return false;
  jpeg.decoder = stages->TakePixelDecoder();
  jpeg.stages = std::move(stages);
  return true;
}

constexpr int kBuiltInWidth = 40;
constexpr int kBuiltInHeight = 72;

bool EncodeBuiltInTrapped(jpeg_compress_struct& cinfo, JpegErrorTrap& trap, unsigned char** buffer,
                          unsigned long* size) {
  if (setjmp(trap.jump)) return false;
  constexpr int kWidth = kBuiltInWidth;
  constexpr int kHeight = kBuiltInHeight;
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  cinfo.restart_in_rows = 1;
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPLE row[kWidth * 3];
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      row[std::size_t(x) * 3] = JSAMPLE((x * 7 + y * 3) & 0xFF);
      row[std::size_t(x) * 3 + 1] = JSAMPLE((x * y) & 0xFF);
      row[std::size_t(x) * 3 + 2] = JSAMPLE(((x ^ y) * 5) & 0xFF);
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

// A small picture of our own, 4:2:0 with restart markers, of more rows of
// MCUs than the ring it is decoded through.
std::vector<std::uint8_t> BuiltInPicture() {
  JpegErrorTrap trap;
  jpeg_compress_struct cinfo{};
  cinfo.err = InstallJpegErrorTrap(trap);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool encoded = EncodeBuiltInTrapped(cinfo, trap, &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes;
  if (encoded) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  if (!encoded) ThrowJpegError(trap);
  return bytes;
}

std::vector<std::uint8_t> DecodeAllRows(OpenedJpeg& jpeg) {
  const std::size_t stride = std::size_t(jpeg.plan.width) * 4;
  std::vector<std::uint8_t> rows(stride * std::size_t(jpeg.plan.height));
  while (jpeg.NextRow() < jpeg.plan.height) {
    const int next = jpeg.NextRow();
    jpeg.ReadRows(RowTarget{rows.data() + stride * std::size_t(next), std::ptrdiff_t(stride)},
                  std::min(kRowsPerCall, jpeg.plan.height - next));
  }
  return rows;
}

}  // namespace

// The built-in picture, decoded by one decoder and in stages through a ring of
// two rows: any difference, error or fault says this library is not the one
// staging was made for.
bool StagingPassesSelfCheck(JpegRequestDistortion distortion) {
  try {
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(BuiltInPicture());
    OpenedJpeg one = OpenJpeg(SourceStream(bytes), "built-in picture", OneDecoderPolicy());
    one.mayStage = false;
    one.StartDecoding();
    DecodePolicy policy;
    policy.requests = distortion;
    OpenedJpeg staged = OpenJpeg(SourceStream(bytes), "built-in picture", policy);
    if (!Stage(staged, SpareProcessor::None(), StageOptions{false, 2})) return false;
    return DecodeAllRows(one) == DecodeAllRows(staged) && !policy.stagingFaults->Met();
  } catch (const std::exception&) {
    return false;
  }
}

bool StagingSoundInThisProcess() {
  static const bool sound = StagingPassesSelfCheck();
  return sound;
}

bool WorthDecodingInStages(const JpegPlan& plan, const DecodePolicy& policy) {
  switch (policy.staging) {
    case JpegStageUse::Never: return false;
    case JpegStageUse::Always:
    case JpegStageUse::AlwaysOnOneThread: return plan.stageable;
    case JpegStageUse::WhenIdle: break;
  }
  const StagingThresholds& from = policy.stagingFrom;
  return plan.stageable && ProcessorsFor(policy) >= 2 &&
         std::int64_t{plan.width} * plan.height >= from.minPixels &&
         plan.imcuRowsInPicture >= from.minImcuRows && plan.width >= from.minWidth;
}

SpareProcessor ProcessorForStages(const JpegPlan& plan, const DecodePolicy& policy) {
  return WorthDecodingInStages(plan, policy) ? SpareProcessor::TryTake() : SpareProcessor::None();
}

bool StartDecodingInStages(OpenedJpeg& jpeg, SpareProcessor processor) {
  const DecodePolicy& policy = jpeg.policy;
  if (!jpeg.mayStage || !WorthDecodingInStages(jpeg.plan, policy)) return false;
  if (!processor.Taken() && policy.staging == JpegStageUse::WhenIdle) return false;
  if (policy.stagingFaults->Met() || !StagingSoundInThisProcess()) return false;
  return Stage(jpeg, std::move(processor),
               StageOptions{policy.staging != JpegStageUse::AlwaysOnOneThread, 0});
}

// The header's marker segments up to its frame: each a marker (after any
// fill bytes) and, but for the few that stand alone, a length and its data.
bool IsStageableFrame(const std::vector<JOCTET>& header) {
  std::size_t at = 2;  // after the start of image
  if (header.size() < 2 || header[0] != 0xFF || header[1] != kStartOfImage) return false;
  while (at + 1 < header.size()) {
    if (header[at] != 0xFF) return false;
    while (at < header.size() && header[at] == 0xFF) ++at;
    if (at + 2 >= header.size()) return false;
    const int marker = header[at++];
    if (marker == 0x01 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7)) continue;
    if (marker == kStartOfScan || marker == JPEG_EOI) return false;  // no frame before the scan
    const std::size_t length = std::size_t(header[at]) << 8 | header[at + 1];
    const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != kHuffmanTables &&
                         marker != 0xC8 && marker != 0xCC;
    if (isFrame) {
      return (marker == kBaselineFrame || marker == kExtendedFrame) && length >= 3 &&
             at + 2 < header.size() && header[at + 2] == 8;
    }
    at += length;
  }
  return false;
}

bool IsStagingFault(const JpegErrorTrap& trap) { return trap.ownMessage == kUnexpectedAccess; }

}  // namespace crovanta
