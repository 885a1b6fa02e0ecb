#include "imaging/formats/jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "imaging/formats/jpeg_read_limits.h"
#include "imaging/formats/jpeg_stages.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"

namespace crovanta {

namespace {

constexpr int kGreyLevels = 236;

// A header longer than this (a file of many, large application markers) is
// not kept: its picture is read by one decoder.
constexpr std::uint64_t kMaxKeptHeaderBytes = std::uint64_t{16} << 20;

JpegRowLayout LayoutFor(J_COLOR_SPACE colorSpace) {
  switch (colorSpace) {
    case JCS_GRAYSCALE: return JpegRowLayout::GreyIndex;
    case JCS_CMYK:
    case JCS_YCCK: return JpegRowLayout::Cmyk;
    default: return JpegRowLayout::Bgr;
  }
}

// Whether a band of the picture, decoded by a decoder of its own that skips
// the rows above it, comes out exactly as the same rows of one decoder over
// the whole picture. It does when nothing carries from one row of MCUs to the
// rows below but the entropy decoder's state, which skipping keeps (it still
// entropy-decodes what it skips), and the upsampler's context rows, which the
// overlap of a band provides. Not banded, so read as one band:
// - greyscale: the quantiser's Floyd-Steinberg dithering carries its error
//   from each row into the next, all the way down the picture;
// - progressive files and files of several scans: every scan is read before
//   the first row comes out, so a band would skip nothing;
// - arithmetic coding: skipping rows is not offered for it by the library.
bool CanDecodeInBands(const jpeg_decompress_struct& cinfo, JpegRowLayout layout) {
  return layout != JpegRowLayout::GreyIndex && !cinfo.progressive_mode && !cinfo.arith_code &&
         cinfo.comps_in_scan == cinfo.num_components;
}

// Whether the entropy decoding can run apart from the rest (jpeg_stages.h):
// only for a file of one scan, read row by row, whose coefficients the second
// decoder can take as they come; and not for arithmetic coding, which the
// second decoder's stand-in scan of one-code Huffman tables cannot stand for.
// Greyscale can: its dithering runs in the second decoder, row after row.
// (Which kind of frame the file declares is told from its header's bytes:
// jpeg_stages.cpp.)
bool CanDecodeInStages(const jpeg_decompress_struct& cinfo) {
  return !cinfo.progressive_mode && !cinfo.arith_code && cinfo.data_precision == 8 &&
         cinfo.comps_in_scan == cinfo.num_components;
}

// Called inside the trapped functions below, once the decoder has its source.
void ReadHeaderAndPlan(jpeg_decompress_struct& cinfo, JpegPlan& plan) {
  jpeg_read_header(&cinfo, TRUE);
  plan.layout = LayoutFor(cinfo.jpeg_color_space);
  ApplyDecoderSettings(cinfo, plan.layout);
  jpeg_calc_output_dimensions(&cinfo);
  plan.width = static_cast<int>(cinfo.output_width);
  plan.height = static_cast<int>(cinfo.output_height);
  plan.decoderBytes = JpegDecoderBytes(cinfo);
  plan.imcuRows = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;
  plan.imcuRowsInPicture = static_cast<int>(cinfo.total_iMCU_rows);
  plan.bandable = CanDecodeInBands(cinfo, plan.layout);
  plan.stageable = CanDecodeInStages(cinfo);
}

// The trapped functions below hold nothing with a destructor: libjpeg's errors
// leave them through longjmp.

// Spreads a row of grey indices over the row's pixels, backwards, so each
// index is read before its pixel covers it.
void ExpandGreyRow(std::uint8_t* row, int width, const std::array<std::uint8_t, 256>& levels) {
  for (int x = width - 1; x >= 0; --x) {
    std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
    p[0] = p[1] = p[2] = levels[row[x]];
    p[3] = 0;
  }
}

// Each stored c, m, y, k becomes red c·k div 255, green m·k div 255, blue y·k div 255.
void ConvertCmykRow(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
    const int c = p[0], m = p[1], y = p[2], k = p[3];
    p[0] = static_cast<std::uint8_t>(y * k / 255);
    p[1] = static_cast<std::uint8_t>(m * k / 255);
    p[2] = static_cast<std::uint8_t>(c * k / 255);
    p[3] = 0;
  }
}

void FinishRows(const JpegPlan& plan, const std::array<std::uint8_t, 256>& greyLevels,
                const RowTarget& target, int firstRow, int rowCount) {
  for (int y = firstRow; y < firstRow + rowCount; ++y) {
    std::uint8_t* row = target.firstRow + target.stride * y;
    switch (plan.layout) {
      case JpegRowLayout::Bgr: break;  // the library wrote them as they stay
      case JpegRowLayout::GreyIndex: ExpandGreyRow(row, plan.width, greyLevels); break;
      case JpegRowLayout::Cmyk: ConvertCmykRow(row, plan.width); break;
    }
  }
}

void CopyGreyLevels(const jpeg_decompress_struct& cinfo, std::array<std::uint8_t, 256>& levels) {
  if (cinfo.colormap == nullptr) return;
  for (int i = 0; i < cinfo.actual_number_of_colors && i < 256; ++i) {
    levels[i] = cinfo.colormap[0][i];
  }
}

bool StartDecodingTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, const JpegPlan& plan,
                          std::array<std::uint8_t, 256>& greyLevels) {
  if (setjmp(trap.jump)) return false;
  jpeg_start_decompress(&cinfo);
  if (plan.layout == JpegRowLayout::GreyIndex) CopyGreyLevels(cinfo, greyLevels);
  return true;
}

bool SkipRowsTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, int count) {
  if (setjmp(trap.jump)) return false;
  jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(count));
  return true;
}

// Reads up to count rows (at most kRowsPerCall) into target; read tells how many came.
bool ReadRowsTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, const RowTarget& target,
                     int count, int& read) {
  if (setjmp(trap.jump)) return false;
  JSAMPROW rows[kRowsPerCall];
  for (int i = 0; i < count; ++i) rows[i] = target.firstRow + target.stride * i;
  read = static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)));
  return true;
}

// Refuses a picture whose pixels and decoder buffers together pass the read
// budget, takes the decoder's buffers from it (before the library makes them,
// at the start of decoding), and holds the library to that room: the
// coefficients a progressive file keeps cannot grow past what was taken.
// Every further decoder of the read is held to the same.
void ApplyReadBudget(OpenedJpeg& jpeg) {
  const JpegPlan& plan = jpeg.plan;
  jpeg.need = ReadNeed{DevicePictureBytes(plan.width, plan.height), plan.decoderBytes};
  RequireReadBudget(plan.width, plan.height, jpeg.need);
  jpeg.decoderMemoryLimit = jpeg.need.decoderBytes;
  LimitJpegMemory(jpeg.decoder->Info(), jpeg.decoderMemoryLimit);
}

void AppendQuantTable(const JQUANT_TBL* table, std::vector<long>& signature) {
  if (table == nullptr) {
    signature.push_back(-1);
    return;
  }
  signature.insert(signature.end(), std::begin(table->quantval), std::end(table->quantval));
}

void AppendHuffmanTable(const JHUFF_TBL* table, std::vector<long>& signature) {
  if (table == nullptr) {
    signature.push_back(-1);
    return;
  }
  signature.insert(signature.end(), std::begin(table->bits), std::end(table->bits));
  signature.insert(signature.end(), std::begin(table->huffval), std::end(table->huffval));
}

// The rows dropped by a decoder that takes over in the middle of a read.
void DecodeAndDrop(JpegDecompressor& decoder, const JpegPlan& plan, int rows) {
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(plan.width) * 4;
  std::vector<std::uint8_t> scratch(std::size_t(stride) * kRowsPerCall);
  for (int done = 0; done < rows;) {
    int read = 0;
    if (!ReadRowsTrapped(decoder.Info(), decoder.Trap(), RowTarget{scratch.data(), stride},
                         std::min(kRowsPerCall, rows - done), read)) {
      ThrowJpegError(decoder.Trap());
    }
    if (read == 0) throw ImageError("JPEG error #" + std::to_string(JWRN_JPEG_EOF));
    done += read;
  }
}

void InitStreamInput(j_decompress_ptr) {}
void TermStreamInput(j_decompress_ptr) {}

boolean ServePrefix(StreamInput& input) {
  input.manager.next_input_byte = input.prefix->data();
  input.manager.bytes_in_buffer = input.prefix->size();
  input.bytesServed += input.prefix->size();
  input.anyBytes = true;
  input.prefix = nullptr;
  return TRUE;
}

boolean FillStreamInput(j_decompress_ptr cinfo) {
  auto* input = reinterpret_cast<StreamInput*>(cinfo->src);
  if (input->prefix) return ServePrefix(*input);
  std::size_t count = input->stream->Read(input->buffer, sizeof input->buffer);
  // An empty file is no picture at all, not one cut short.
  if (count == 0 && !input->anyBytes) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  input->anyBytes = true;
  input->bytesServed += count;
  if (count == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    input->buffer[0] = 0xFF;
    input->buffer[1] = JPEG_EOI;
    count = 2;
  }
  input->manager.next_input_byte = input->buffer;
  input->manager.bytes_in_buffer = count;
  return TRUE;
}

void SkipStreamInput(j_decompress_ptr cinfo, long count) {
  auto* input = reinterpret_cast<StreamInput*>(cinfo->src);
  while (count > static_cast<long>(input->manager.bytes_in_buffer)) {
    count -= static_cast<long>(input->manager.bytes_in_buffer);
    FillStreamInput(cinfo);
  }
  if (count > 0) {
    input->manager.next_input_byte += count;
    input->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

bool ReadStreamHeaderTrapped(jpeg_decompress_struct& cinfo, JpegErrorTrap& trap, StreamInput& input,
                             JpegPlan& plan) {
  if (setjmp(trap.jump)) return false;
  input.manager.init_source = InitStreamInput;
  input.manager.fill_input_buffer = FillStreamInput;
  input.manager.skip_input_data = SkipStreamInput;
  input.manager.resync_to_restart = jpeg_resync_to_restart;
  input.manager.term_source = TermStreamInput;
  cinfo.src = &input.manager;
  ReadHeaderAndPlan(cinfo, plan);
  return true;
}

}  // namespace

void ApplyDecoderSettings(jpeg_decompress_struct& cinfo, JpegRowLayout layout) {
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = TRUE;
  cinfo.buffered_image = FALSE;
  switch (layout) {
    case JpegRowLayout::Bgr:
      cinfo.out_color_space = JCS_EXT_BGR;
      break;
    case JpegRowLayout::GreyIndex:
      cinfo.out_color_space = JCS_GRAYSCALE;
      cinfo.quantize_colors = TRUE;
      cinfo.desired_number_of_colors = kGreyLevels;
      cinfo.two_pass_quantize = FALSE;
      cinfo.dither_mode = JDITHER_FS;
      break;
    case JpegRowLayout::Cmyk:
      cinfo.out_color_space = JCS_CMYK;  // YCCK is turned into CMYK by the library
      break;
  }
}

PixelFormat RowFormat(JpegRowLayout layout) {
  return layout == JpegRowLayout::Bgr ? PixelFormat::Bgr24 : PixelFormat::Device32;
}

std::size_t RowBytes(const JpegPlan& plan) {
  return std::size_t(plan.width) * std::size_t(BytesPerPixel(RowFormat(plan.layout)));
}

OpenedJpeg::OpenedJpeg() = default;
OpenedJpeg::~OpenedJpeg() = default;
OpenedJpeg::OpenedJpeg(OpenedJpeg&&) noexcept = default;
OpenedJpeg& OpenedJpeg::operator=(OpenedJpeg&&) noexcept = default;

void OpenedJpeg::StartDecoding(SpareProcessor processor) {
  if (StartDecodingInStages(*this, std::move(processor))) {
    if (plan.layout == JpegRowLayout::GreyIndex) CopyGreyLevels(decoder->Info(), greyLevels);
    return;
  }
  if (!StartDecodingTrapped(decoder->Info(), decoder->Trap(), plan, greyLevels)) {
    ThrowJpegError(decoder->Trap());
  }
}

// A staged decode that met a library asking for its coefficients otherwise
// than it was checked to: one decoder takes over from the top, its rows up to
// here decoded and dropped (so even the grey levels' dithering carries on as
// it would have), and the read goes on as if it had never been staged.
void OpenedJpeg::FallBackToOneDecoder(int rowsDone) {
  policy.stagingFaults->Record();
  std::unique_ptr<OpenedJpeg> twin = Twin();
  if (!twin) ThrowJpegError(decoder->Trap());
  twin->StartDecoding(SpareProcessor::None());
  DecodeAndDrop(*twin->decoder, plan, rowsDone);
  decoder.reset();
  stages.reset();
  stream = std::move(twin->stream);
  input = std::move(twin->input);
  decoder = std::move(twin->decoder);
  greyLevels = twin->greyLevels;
}

void OpenedJpeg::SkipRows(int count) {
  if (!SkipRowsTrapped(decoder->Info(), decoder->Trap(), count)) ThrowJpegError(decoder->Trap());
}

// A call that gives no row before the picture's end is the end of its data:
// the error of a file cut short, never a call to be made again.
int OpenedJpeg::ReadRows(const RowTarget& target, int count) {
  int read = 0;
  const int from = NextRow();
  if (!ReadRowsTrapped(decoder->Info(), decoder->Trap(), target, count, read)) {
    if (!stages || !IsStagingFault(decoder->Trap())) ThrowJpegError(decoder->Trap());
    FallBackToOneDecoder(from);
    return ReadRows(target, count);
  }
  if (read == 0 && count > 0) throw ImageError("JPEG error #" + std::to_string(JWRN_JPEG_EOF));
  FinishRows(plan, greyLevels, target, 0, read);
  return read;
}

int OpenedJpeg::NextRow() const { return static_cast<int>(decoder->Info().output_scanline); }

// Beside what the thread's share holds already (the picture's raster among
// it, once made) or, without a share, beside this read's own need.
bool OpenedJpeg::TakeFromBudget(std::int64_t bytes) {
  SharedReadBudget* share = SharedReadBudget::Current();
  std::int64_t held = need.pictureBytes + need.decoderBytes;
  if (share) held = std::max(held, share->Held());
  if (bytes < 0 || held + bytes > ReadBudgetBytes()) return false;
  need.decoderBytes += bytes;
  if (share) share->Take(bytes);
  return true;
}

const KeptJpegHeader* OpenedJpeg::KeepHeader() {
  if (keptHeader) return keptHeader.get();
  if (scanDataOffset > kMaxKeptHeaderBytes || stages) return nullptr;
  if (!TakeFromBudget(static_cast<std::int64_t>(scanDataOffset))) return nullptr;
  auto kept = std::make_shared<KeptJpegHeader>();
  kept->bytes.resize(static_cast<std::size_t>(scanDataOffset));
  SourceStream fromTheStart = stream->Another(0);
  if (fromTheStart.Read(kept->bytes.data(), kept->bytes.size()) != kept->bytes.size()) return nullptr;
  kept->frame = FrameSignature(decoder->Info(), true);
  keptHeader = std::move(kept);
  return keptHeader.get();
}

std::unique_ptr<OpenedJpeg> OpenedJpeg::Twin() const {
  if (!keptHeader) return nullptr;
  auto twin = std::make_unique<OpenedJpeg>();
  twin->path = path;
  twin->policy = policy;
  twin->stream = std::make_unique<SourceStream>(stream->Another(scanDataOffset));
  twin->input = std::make_unique<StreamInput>();
  twin->input->stream = twin->stream.get();
  twin->input->prefix = &keptHeader->bytes;
  twin->decoder = std::make_unique<JpegDecompressor>();
  if (!ReadStreamHeaderTrapped(twin->decoder->Info(), twin->decoder->Trap(), *twin->input,
                               twin->plan)) {
    return nullptr;
  }
  // The twin's scan must start where the kept header ends, as the first's did.
  if (twin->input->manager.bytes_in_buffer != 0 ||
      FrameSignature(twin->decoder->Info(), true) != keptHeader->frame) {
    return nullptr;
  }
  twin->scanDataOffset = scanDataOffset;
  twin->need = need;
  twin->decoderMemoryLimit = decoderMemoryLimit;
  twin->keptHeader = keptHeader;
  twin->mayStage = false;
  LimitJpegMemory(twin->decoder->Info(), decoderMemoryLimit);
  return twin;
}

std::vector<long> FrameSignature(const jpeg_decompress_struct& cinfo, bool entropyTables) {
  std::vector<long> signature = {
      long(cinfo.image_width),    long(cinfo.image_height),    cinfo.num_components,
      cinfo.jpeg_color_space,     cinfo.data_precision,        cinfo.progressive_mode,
      cinfo.arith_code,           cinfo.saw_JFIF_marker,       cinfo.saw_Adobe_marker,
      cinfo.Adobe_transform,      cinfo.max_h_samp_factor,     cinfo.max_v_samp_factor,
      cinfo.comps_in_scan,        long(cinfo.total_iMCU_rows)};
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& component = cinfo.comp_info[c];
    signature.insert(signature.end(), {long(component.component_id), long(component.h_samp_factor),
                                       long(component.v_samp_factor), long(component.quant_tbl_no)});
    const int table = component.quant_tbl_no;
    AppendQuantTable(table >= 0 && table < NUM_QUANT_TBLS ? cinfo.quant_tbl_ptrs[table] : nullptr,
                     signature);
  }
  if (!entropyTables) return signature;
  signature.push_back(long(cinfo.restart_interval));
  for (int i = 0; i < cinfo.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
    const jpeg_component_info& component = *cinfo.cur_comp_info[i];
    signature.insert(signature.end(), {long(component.component_index), long(component.dc_tbl_no),
                                       long(component.ac_tbl_no)});
    const bool valid = component.dc_tbl_no >= 0 && component.dc_tbl_no < NUM_HUFF_TBLS &&
                       component.ac_tbl_no >= 0 && component.ac_tbl_no < NUM_HUFF_TBLS;
    AppendHuffmanTable(valid ? cinfo.dc_huff_tbl_ptrs[component.dc_tbl_no] : nullptr, signature);
    AppendHuffmanTable(valid ? cinfo.ac_huff_tbl_ptrs[component.ac_tbl_no] : nullptr, signature);
  }
  return signature;
}

OpenedJpeg OpenJpeg(const std::string& path, const DecodePolicy& policy) {
  return OpenJpeg(SourceStream(path), path, policy);
}

OpenedJpeg OpenJpeg(SourceStream source, const std::string& path, const DecodePolicy& policy) {
  OpenedJpeg jpeg;
  jpeg.path = path;
  jpeg.policy = policy;
  jpeg.stream = std::make_unique<SourceStream>(std::move(source));
  jpeg.input = std::make_unique<StreamInput>();
  jpeg.input->stream = jpeg.stream.get();
  jpeg.decoder = std::make_unique<JpegDecompressor>();
  if (!ReadStreamHeaderTrapped(jpeg.decoder->Info(), jpeg.decoder->Trap(), *jpeg.input,
                               jpeg.plan)) {
    ThrowJpegError(jpeg.decoder->Trap());
  }
  jpeg.scanDataOffset = jpeg.input->bytesServed - jpeg.input->manager.bytes_in_buffer;
  // The same budget for every way of reading, so they accept and refuse the same files.
  ApplyReadBudget(jpeg);
  return jpeg;
}

}  // namespace crovanta
