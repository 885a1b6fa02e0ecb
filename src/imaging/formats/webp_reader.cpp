// Reading WebP files with libwebp. The decoder takes the file in one piece
// and gives the whole picture at once (its incremental decoder too keeps the
// whole output), so a WebP is read whole: its first frame is decoded straight
// into the picture's rows, then drawn over white.
#include <webp/decode.h>
#include <webp/demux.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/colour/srgb_conversion.h"
#include "imaging/formats/alpha_on_white.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/source_stream.h"
#include "imaging/formats/webp_file.h"
#include "imaging/formats/whole_source.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

[[noreturn]] void ThrowInvalidWebp(const std::string& reason) {
  throw ImageError("WebP image is not valid: " + reason);
}

std::string StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "there is not enough memory to decode it";
    case VP8_STATUS_BITSTREAM_ERROR: return "its data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "it uses a feature the decoder does not know";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "its data ends early";
    default: return "the decoder refused it (status " + std::to_string(int(status)) + ")";
  }
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// The container read: the canvas and the first frame's place and bitstream.
struct WebpFirstFrame {
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux;
  int canvasWidth = 0;
  int canvasHeight = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  const std::uint8_t* bitstream = nullptr;
  std::size_t bitstreamSize = 0;
  WebPBitstreamFeatures features{};
};

WebpFirstFrame FindFirstFrame(const std::vector<std::uint8_t>& file) {
  WebpFirstFrame frame;
  const WebPData data{file.data(), file.size()};
  frame.demux.reset(WebPDemux(&data));
  if (!frame.demux) ThrowInvalidWebp("its container is damaged or ends early");
  frame.canvasWidth = int(WebPDemuxGetI(frame.demux.get(), WEBP_FF_CANVAS_WIDTH));
  frame.canvasHeight = int(WebPDemuxGetI(frame.demux.get(), WEBP_FF_CANVAS_HEIGHT));
  WebPIterator iterator{};
  if (!WebPDemuxGetFrame(frame.demux.get(), 1, &iterator)) ThrowInvalidWebp("it has no frame");
  frame.left = iterator.x_offset;
  frame.top = iterator.y_offset;
  frame.width = iterator.width;
  frame.height = iterator.height;
  frame.bitstream = iterator.fragment.bytes;
  frame.bitstreamSize = iterator.fragment.size;
  WebPDemuxReleaseIterator(&iterator);
  const VP8StatusCode status = WebPGetFeatures(frame.bitstream, frame.bitstreamSize, &frame.features);
  if (status != VP8_STATUS_OK) ThrowInvalidWebp(StatusText(status));
  // The demuxer keeps frames inside the canvas; a bitstream of another size than
  // its frame would be decoded past it.
  if (frame.features.width != frame.width || frame.features.height != frame.height ||
      frame.left + frame.width > frame.canvasWidth || frame.top + frame.height > frame.canvasHeight) {
    ThrowInvalidWebp("its frame does not fit its canvas");
  }
  return frame;
}

constexpr int kLossless = 2;  // WebPBitstreamFeatures::format of a VP8L bitstream

// What the decoder holds beside the picture: a lossless bitstream is decoded
// into a whole picture of its own first; a lossy one keeps a few rows of each
// plane, and its alpha plane whole.
std::int64_t DecoderBytes(const WebpFirstFrame& frame) {
  const std::int64_t pixels = std::int64_t{frame.width} * frame.height;
  const std::int64_t rows = std::int64_t{frame.width} * 64;
  if (frame.features.format == kLossless) return pixels * 4 + rows;
  return (frame.features.has_alpha ? pixels : 0) + rows;
}

void DecodeFrameInto(const WebpFirstFrame& frame, WorkBitmap& canvas) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) ThrowInvalidWebp("the decoder cannot be set up");
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  WebPRGBABuffer& rgba = config.output.u.RGBA;
  // The frame's rectangle of the canvas, whose rows a read raster keeps top first.
  const std::ptrdiff_t stride = canvas.RowStride();
  std::uint8_t* first = canvas.ScanLine(frame.top) + std::ptrdiff_t{frame.left} * 4;
  rgba.rgba = first;
  rgba.stride = int(stride);
  rgba.size = std::size_t(stride) * std::size_t(frame.height - 1) + std::size_t(frame.width) * 4;
  const VP8StatusCode status = WebPDecode(frame.bitstream, frame.bitstreamSize, &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) ThrowInvalidWebp(StatusText(status));
  for (int y = 0; y < frame.height; ++y) ComposeBgraOntoWhite(first + stride * y, frame.width);
}

// The file's ICC profile (an ICCP chunk), or none.
EmbeddedColour ColourOf(const WebpFirstFrame& frame) {
  EmbeddedColour colour;
  if ((WebPDemuxGetI(frame.demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) == 0) return colour;
  WebPChunkIterator chunk{};
  if (WebPDemuxGetChunk(frame.demux.get(), "ICCP", 1, &chunk)) {
    colour.iccProfile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  }
  WebPDemuxReleaseChunkIterator(&chunk);
  return colour;
}

bool FrameCoversCanvas(const WebpFirstFrame& frame) {
  return frame.left == 0 && frame.top == 0 && frame.width == frame.canvasWidth &&
         frame.height == frame.canvasHeight;
}

// Chunks of a RIFF file: a four-letter name and a little-endian length, the
// data padded to an even length.
struct ChunkHeader {
  std::array<char, 4> name{};
  std::uint32_t size = 0;
};

bool ReadChunkHeader(SourceStream& stream, ChunkHeader& chunk) {
  std::uint8_t bytes[8];
  if (stream.Read(bytes, 8) != 8) return false;
  std::memcpy(chunk.name.data(), bytes, 4);
  chunk.size = std::uint32_t{bytes[4]} | std::uint32_t{bytes[5]} << 8 |
               std::uint32_t{bytes[6]} << 16 | std::uint32_t{bytes[7]} << 24;
  return true;
}

bool Named(const ChunkHeader& chunk, const char (&name)[5]) {
  return std::memcmp(chunk.name.data(), name, 4) == 0;
}

// Walks the chunks to the first bitstream: "VP8L" is lossless, "VP8 " lossy;
// an animation frame's own chunks are entered. Few chunks come before it, so
// the walk ends early on a file that does not show one soon.
std::optional<bool> FirstBitstreamIsLossless(SourceStream& stream) {
  ChunkHeader chunk;
  if (!ReadChunkHeader(stream, chunk) || !Named(chunk, "RIFF")) return std::nullopt;
  std::uint8_t form[4];
  if (stream.Read(form, 4) != 4 || std::memcmp(form, "WEBP", 4) != 0) return std::nullopt;
  for (int walked = 0; walked < 64 && ReadChunkHeader(stream, chunk); ++walked) {
    if (Named(chunk, "VP8L")) return true;
    if (Named(chunk, "VP8 ")) return false;
    const std::size_t frameHeader = 16;  // the ANMF chunk's place, size and timing before its chunks
    if (Named(chunk, "ANMF")) {
      if (!stream.Skip(frameHeader)) return std::nullopt;
    } else if (!stream.Skip(std::size_t{chunk.size} + (chunk.size & 1))) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

void ReadWebpFile(const std::string& path, WorkBitmap& bitmap) {
  const std::vector<std::uint8_t> file = ReadWholeSource(path);
  const WebpFirstFrame frame = FindFirstFrame(file);
  RequireReadBudget(frame.canvasWidth, frame.canvasHeight,
                    ReadNeed{DevicePictureBytes(frame.canvasWidth, frame.canvasHeight), DecoderBytes(frame)});
  WorkBitmap canvas;
  MakeReadRaster(canvas, frame.canvasWidth, frame.canvasHeight, PixelFormat::Device32,
                 FrameCoversCanvas(frame) ? InitialPixels::Undefined : InitialPixels::White);
  DecodeFrameInto(frame, canvas);
  ConvertToSrgb(canvas, ColourOf(frame));
  bitmap = std::move(canvas);
}

ResultFormat WebpResultFormat(const std::string& path) {
  try {
    SourceStream stream(path);
    return FirstBitstreamIsLossless(stream).value_or(false) ? ResultFormat::Png : ResultFormat::Jpeg;
  } catch (const ImageError&) {
    return ResultFormat::Jpeg;  // the read itself says why it cannot be opened
  }
}

}  // namespace crovanta
