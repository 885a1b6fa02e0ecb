#include "imaging/formats/jpeg_stages.h"

#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "imaging/formats/read_budget.h"
#include "imaging/formats/source_stream.h"

namespace crovanta {
namespace {

// Rows of MCUs the entropy decoder may run ahead of the pixel decoder. A few
// smooth out the rows that cost more than others; each holds every
// coefficient of one row of MCUs (for a 24 MP photograph about 300 KB).
constexpr int kRingRows = 8;

// Below this the second thread's start costs about what it saves.
constexpr std::int64_t kMinStagedPixels = std::int64_t{1} << 20;

// Markers (libjpeg names only some of them).
constexpr int kStartOfScan = 0xDA;
constexpr int kHuffmanTables = 0xC4;
constexpr int kRestartInterval = 0xDD;

// Never seen: the library asking for coefficients other than row by row, in
// arrays of the frame's sizes. The read then fails rather than guess.
constexpr const char* kUnexpectedAccess =
    "JPEG decoder: coefficients asked for in an unexpected order or size";

std::atomic<JpegStageUse> gStageUse{JpegStageUse::WhenIdle};

// One component's coefficients for kRingRows rows of MCUs: each row of MCUs
// holds the component's block rows of it, one after the other, so a row of
// MCUs is one piece of memory.
struct ComponentRing {
  ComponentRing(const jpeg_component_info& component)
      : blocksWide(RoundUp(component.width_in_blocks, component.h_samp_factor)),
        blockRowsPerImcu(component.v_samp_factor),
        blocks(std::size_t(blocksWide) * blockRowsPerImcu * kRingRows),
        scratch(std::size_t(blocksWide) * blockRowsPerImcu) {
    for (int r = 0; r < blockRowsPerImcu * kRingRows; ++r) rows.push_back(&blocks[RowStart(r)]);
    for (int r = 0; r < blockRowsPerImcu; ++r) scratchRows.push_back(&scratch[RowStart(r)]);
  }

  static int RoundUp(JDIMENSION value, int multiple) {
    return static_cast<int>((value + multiple - 1) / multiple * multiple);
  }
  std::size_t RowStart(int blockRow) const { return std::size_t(blocksWide) * blockRow; }
  std::size_t ImcuBytes() const { return RowStart(blockRowsPerImcu) * sizeof(JBLOCK); }
  JBLOCKARRAY Slot(int imcuRow) {
    return &rows[std::size_t(imcuRow % kRingRows) * blockRowsPerImcu];
  }
  // What the library asks for is always one whole row of MCUs, from its top.
  bool IsOneImcuRow(JDIMENSION startRow, JDIMENSION rowCount) const {
    return int(rowCount) <= blockRowsPerImcu && startRow % blockRowsPerImcu == 0;
  }

  int blocksWide;
  int blockRowsPerImcu;
  std::vector<JBLOCK> blocks;
  std::vector<JBLOCKROW> rows;
  std::vector<JBLOCK> scratch;  // where the pixel decoder's own input side writes, unread
  std::vector<JBLOCKROW> scratchRows;
};

std::int64_t RingBytes(const jpeg_decompress_struct& cinfo) {
  std::int64_t bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    bytes += std::int64_t{ComponentRing::RoundUp(component.width_in_blocks, component.h_samp_factor)} *
             component.v_samp_factor * (kRingRows + 1) * std::int64_t{sizeof(JBLOCK)};
  }
  return bytes;
}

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

// The pixel decoder's file: the original header up to its scan, the one-code
// tables, the original scan header; then zero bits for ever, so each block
// reads as a zero difference and an end of block. Empty when the header read
// again is not what the first decoder read (the file changed meanwhile).
std::vector<JOCTET> PixelDecoderHeader(const OpenedJpeg& jpeg) {
  const jpeg_decompress_struct& cinfo = jpeg.decoder->Info();
  const std::uint64_t scanHeaderBytes = 2 + 6 + 2 * std::uint64_t(cinfo.comps_in_scan);
  if (jpeg.scanDataOffset < scanHeaderBytes || jpeg.scanDataOffset > (std::uint64_t{1} << 26)) return {};
  std::vector<JOCTET> file(jpeg.scanDataOffset);
  SourceStream stream(jpeg.path);
  if (stream.Read(file.data(), file.size()) != file.size()) return {};
  const std::size_t scanStart = file.size() - scanHeaderBytes;
  if (file[scanStart] != 0xFF || file[scanStart + 1] != kStartOfScan) return {};
  std::vector<JOCTET> header(file.begin(), file.begin() + std::ptrdiff_t(scanStart));
  const std::vector<JOCTET> tables = ZeroScanTables(cinfo);
  header.insert(header.end(), tables.begin(), tables.end());
  header.insert(header.end(), file.begin() + std::ptrdiff_t(scanStart), file.end());
  return header;
}

// Enough that the library's fast Huffman path, which wants a few KB ahead, is always taken.
const JOCTET kZeroBits[65536] = {};

void NoSourceAction(j_decompress_ptr) {}

boolean ServeZeroBits(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kZeroBits;
  cinfo->src->bytes_in_buffer = sizeof kZeroBits;
  return TRUE;
}

void SkipServedBytes(j_decompress_ptr cinfo, long count) {
  while (count > static_cast<long>(cinfo->src->bytes_in_buffer)) {
    count -= static_cast<long>(cinfo->src->bytes_in_buffer);
    ServeZeroBits(cinfo);
  }
  if (count > 0) {
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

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

}  // namespace

class JpegStages {
 public:
  JpegStages(OpenedJpeg& jpeg, std::vector<JOCTET> pixelHeader, SpareProcessor processor);
  ~JpegStages();
  JpegStages(const JpegStages&) = delete;
  JpegStages& operator=(const JpegStages&) = delete;

  // Starts both decoders and the entropy thread; raises the error of a decoder
  // that refuses to start.
  void Start(bool withThread);
  std::unique_ptr<JpegDecompressor> TakePixelDecoder() { return std::move(pixelDecoder_); }

 private:
  static JpegStages& Of(j_common_ptr cinfo) { return *static_cast<JpegStages*>(cinfo->client_data); }
  static jvirt_barray_ptr RequestArray(j_common_ptr cinfo, int, boolean, JDIMENSION blocksWide,
                                       JDIMENSION, JDIMENSION accessRows);
  static void RealizeArrays(j_common_ptr cinfo);
  static JBLOCKARRAY AccessForEntropy(j_common_ptr cinfo, jvirt_barray_ptr array,
                                      JDIMENSION startRow, JDIMENSION rowCount, boolean writable);
  static JBLOCKARRAY AccessForPixels(j_common_ptr cinfo, jvirt_barray_ptr array,
                                     JDIMENSION startRow, JDIMENSION rowCount, boolean writable);
  static ComponentRing& RingOf(j_common_ptr cinfo, jvirt_barray_ptr array);
  void InstallRing(jpeg_decompress_struct& cinfo, bool entropySide);

  // One more row of MCUs into the ring, on the entropy thread or, without one,
  // on the caller's; false once the scan is done, failed or stopped.
  bool DecodeNextRow();
  // Waits until row imcuRow is in the ring and frees the rows above it; false
  // when the entropy decoder failed first.
  bool AwaitRow(int imcuRow);

  std::unique_ptr<SourceStream> stream_;
  std::unique_ptr<StreamInput> input_;
  std::unique_ptr<JpegDecompressor> entropyDecoder_;
  jpeg_source_mgr pixelInput_{};
  std::vector<JOCTET> pixelHeader_;
  std::unique_ptr<JpegDecompressor> pixelDecoder_;
  JpegRowLayout layout_;
  SpareProcessor processor_;
  std::vector<ComponentRing> ring_;
  void (*libraryRealize_)(j_common_ptr) = nullptr;
  std::size_t entropyRequests_ = 0;
  std::size_t pixelRequests_ = 0;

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

JpegStages::JpegStages(OpenedJpeg& jpeg, std::vector<JOCTET> pixelHeader, SpareProcessor processor)
    : stream_(std::move(jpeg.stream)),
      input_(std::move(jpeg.input)),
      entropyDecoder_(std::move(jpeg.decoder)),
      pixelHeader_(std::move(pixelHeader)),
      pixelDecoder_(std::make_unique<JpegDecompressor>()),
      layout_(jpeg.plan.layout),
      processor_(std::move(processor)) {
  const jpeg_decompress_struct& cinfo = entropyDecoder_->Info();
  ring_.reserve(std::size_t(cinfo.num_components));
  for (int c = 0; c < cinfo.num_components; ++c) ring_.emplace_back(cinfo.comp_info[c]);
}

JpegStages::~JpegStages() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void JpegStages::Start(bool withThread) {
  jpeg_decompress_struct& entropy = entropyDecoder_->Info();
  InstallRing(entropy, true);
  entropy.buffered_image = TRUE;
  if (!StartTrapped(entropy, entropyDecoder_->Trap())) ThrowJpegError(entropyDecoder_->Trap());

  jpeg_decompress_struct& pixels = pixelDecoder_->Info();
  pixelInput_.init_source = NoSourceAction;
  pixelInput_.fill_input_buffer = ServeZeroBits;
  pixelInput_.skip_input_data = SkipServedBytes;
  pixelInput_.resync_to_restart = jpeg_resync_to_restart;
  pixelInput_.term_source = NoSourceAction;
  pixelInput_.next_input_byte = pixelHeader_.data();
  pixelInput_.bytes_in_buffer = pixelHeader_.size();
  pixels.src = &pixelInput_;
  if (!ReadHeaderTrapped(pixels, pixelDecoder_->Trap())) ThrowJpegError(pixelDecoder_->Trap());
  ApplyDecoderSettings(pixels, layout_);
  pixels.buffered_image = TRUE;
  InstallRing(pixels, false);
  if (!StartOutputTrapped(pixels, pixelDecoder_->Trap())) ThrowJpegError(pixelDecoder_->Trap());

  if (!withThread) return;
  try {
    thread_ = std::thread([this] {
      while (DecodeNextRow()) {
      }
    });
  } catch (const std::system_error&) {
    // The rows are then entropy-decoded on the caller's thread as it needs them.
  }
}

// Both decoders ask their memory managers for one coefficient array per
// component, in the frame's order; the arrays are the ring's components.
void JpegStages::InstallRing(jpeg_decompress_struct& cinfo, bool entropySide) {
  cinfo.client_data = this;
  libraryRealize_ = cinfo.mem->realize_virt_arrays;
  cinfo.mem->request_virt_barray = RequestArray;
  cinfo.mem->realize_virt_arrays = RealizeArrays;
  cinfo.mem->access_virt_barray = entropySide ? AccessForEntropy : AccessForPixels;
}

jvirt_barray_ptr JpegStages::RequestArray(j_common_ptr cinfo, int, boolean, JDIMENSION blocksWide,
                                          JDIMENSION, JDIMENSION accessRows) {
  JpegStages& stages = Of(cinfo);
  const bool entropySide = cinfo == reinterpret_cast<j_common_ptr>(&stages.entropyDecoder_->Info());
  const std::size_t index = entropySide ? stages.entropyRequests_++ : stages.pixelRequests_++;
  if (index >= stages.ring_.size() || int(blocksWide) != stages.ring_[index].blocksWide ||
      int(accessRows) != stages.ring_[index].blockRowsPerImcu) {
    LeaveJpegTrap(*reinterpret_cast<JpegErrorTrap*>(cinfo->err), kUnexpectedAccess);
  }
  // A handle the library only ever gives back to the methods here.
  return reinterpret_cast<jvirt_barray_ptr>(index + 1);
}

// The library's own arrays (none at our settings) are still made by it.
void JpegStages::RealizeArrays(j_common_ptr cinfo) { Of(cinfo).libraryRealize_(cinfo); }

ComponentRing& JpegStages::RingOf(j_common_ptr cinfo, jvirt_barray_ptr array) {
  return Of(cinfo).ring_[reinterpret_cast<std::size_t>(array) - 1];
}

// The entropy decoder fills a row of MCUs; it writes only the coefficients
// that are not zero, so the row is cleared first.
JBLOCKARRAY JpegStages::AccessForEntropy(j_common_ptr cinfo, jvirt_barray_ptr array,
                                         JDIMENSION startRow, JDIMENSION rowCount, boolean writable) {
  ComponentRing& ring = RingOf(cinfo, array);
  if (!writable || !ring.IsOneImcuRow(startRow, rowCount)) {
    LeaveJpegTrap(*reinterpret_cast<JpegErrorTrap*>(cinfo->err), kUnexpectedAccess);
  }
  JBLOCKARRAY slot = ring.Slot(static_cast<int>(startRow) / ring.blockRowsPerImcu);
  std::memset(slot[0], 0, ring.ImcuBytes());
  return slot;
}

// The pixel decoder's input side writes its zero blocks where nobody reads
// them; its output side reads the entropy decoder's rows.
JBLOCKARRAY JpegStages::AccessForPixels(j_common_ptr cinfo, jvirt_barray_ptr array,
                                        JDIMENSION startRow, JDIMENSION rowCount, boolean writable) {
  ComponentRing& ring = RingOf(cinfo, array);
  auto& trap = *reinterpret_cast<JpegErrorTrap*>(cinfo->err);
  if (!ring.IsOneImcuRow(startRow, rowCount)) LeaveJpegTrap(trap, kUnexpectedAccess);
  if (writable) return ring.scratchRows.data();
  const int imcuRow = static_cast<int>(startRow) / ring.blockRowsPerImcu;
  JpegStages& stages = Of(cinfo);
  if (!stages.AwaitRow(imcuRow)) LeaveJpegTrapAs(trap, stages.entropyDecoder_->Trap());
  return ring.Slot(imcuRow);
}

bool JpegStages::DecodeNextRow() {
  int row = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return decoded_ < reading_ + kRingRows || stopping_; });
    if (stopping_) return false;
    row = decoded_;
  }
  int result = JPEG_SUSPENDED;
  const bool decoded = ConsumeRowTrapped(entropyDecoder_->Info(), entropyDecoder_->Trap(), result);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    failed_ = !decoded;
    if (decoded) decoded_ = row + 1;
    finished_ = failed_ || result == JPEG_SCAN_COMPLETED || result == JPEG_REACHED_EOI;
  }
  changed_.notify_all();
  return !finished_;
}

bool JpegStages::AwaitRow(int imcuRow) {
  if (!thread_.joinable()) {
    reading_ = imcuRow;
    while (decoded_ <= imcuRow && !finished_ && DecodeNextRow()) {
    }
    return decoded_ > imcuRow;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (reading_ != imcuRow) {
    reading_ = imcuRow;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return decoded_ > imcuRow || finished_; });
  return decoded_ > imcuRow;
}

void JpegStagesDeleter::operator()(JpegStages* stages) const { delete stages; }

JpegStageUse JpegStaging() { return gStageUse.load(); }
void SetJpegStaging(JpegStageUse use) { gStageUse.store(use); }

bool WorthDecodingInStages(const JpegPlan& plan) {
  switch (JpegStaging()) {
    case JpegStageUse::Never: return false;
    case JpegStageUse::Always:
    case JpegStageUse::AlwaysOnOneThread: return plan.stageable;
    case JpegStageUse::WhenIdle: break;
  }
  return plan.stageable && ProcessorCount() >= 2 &&
         std::int64_t{plan.width} * plan.height >= kMinStagedPixels;
}

SpareProcessor ProcessorForStages(const JpegPlan& plan) {
  return WorthDecodingInStages(plan) ? SpareProcessor::TryTake() : SpareProcessor::None();
}

// The second decoder, its ring and header must fit in what the read budget
// leaves beside the picture and the first decoder.
bool StartDecodingInStages(OpenedJpeg& jpeg, SpareProcessor processor) {
  const JpegStageUse use = JpegStaging();
  if (!WorthDecodingInStages(jpeg.plan)) return false;
  if (!processor.Taken() && use == JpegStageUse::WhenIdle) return false;
  const std::int64_t need = DevicePictureBytes(jpeg.plan.width, jpeg.plan.height) +
                            2 * jpeg.plan.decoderBytes + RingBytes(jpeg.decoder->Info()) +
                            std::int64_t(jpeg.scanDataOffset);
  if (need > kReadBudgetBytes) return false;
  std::vector<JOCTET> header = PixelDecoderHeader(jpeg);
  if (header.empty()) return false;
  jpeg.stages.reset(new JpegStages(jpeg, std::move(header), std::move(processor)));
  jpeg.stages->Start(use != JpegStageUse::AlwaysOnOneThread);
  jpeg.decoder = jpeg.stages->TakePixelDecoder();
  return true;
}

}  // namespace crovanta
