// Reading GIF files with giflib: the first frame alone, drawn at its offsets on
// a white logical screen; its transparent index stays white. A first frame
// that covers the screen in order is read row by row, by the whole read and
// the streaming path alike.
#include "imaging/formats/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/formats/gif_read_limits.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/row_source.h"
#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

// What giflib reads: the file in pieces. giflib asks for exactly the bytes it
// needs, so the count taken tells how much of the file is left.
struct GifInput {
  SourceStream* stream = nullptr;
  std::size_t size = 0;    // of the file
  std::size_t offset = 0;  // bytes given to giflib so far

  std::size_t BytesLeft() const { return size > offset ? size - offset : 0; }
};

// giflib reads through this; a short count tells it the file has ended.
int ReadInput(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const std::size_t given = input->stream->Read(out, count > 0 ? static_cast<std::size_t>(count) : 0);
  input->offset += given;
  return static_cast<int>(given);
}

[[noreturn]] void ThrowInvalidGif(int errorCode) {
  const char* reason = GifErrorString(errorCode);
  throw ImageError(std::string("GIF image is not valid: ") + (reason ? reason : "unknown error"));
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

void Check(GifFileType* gif, int status) {
  if (status == GIF_ERROR) ThrowInvalidGif(gif->Error);
}

// Reads one extension; returns its transparent index when it is a graphic
// control extension that names one.
int ReadExtension(GifFileType* gif, int transparentIndex) {
  int code = 0;
  GifByteType* block = nullptr;
  Check(gif, DGifGetExtension(gif, &code, &block));
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock control{};
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
      transparentIndex = control.TransparentColor;
    }
  }
  while (block != nullptr) Check(gif, DGifGetExtensionNext(gif, &block));
  return transparentIndex;
}

// Walks the records up to the first frame's descriptor. False when the file
// has no frame; transparentIndex is that of the extension before the frame.
bool FindFirstFrame(GifFileType* gif, int& transparentIndex) {
  transparentIndex = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    Check(gif, DGifGetRecordType(gif, &record));
    switch (record) {
      case IMAGE_DESC_RECORD_TYPE:
        Check(gif, DGifGetImageDesc(gif));
        return true;
      case EXTENSION_RECORD_TYPE:
        transparentIndex = ReadExtension(gif, transparentIndex);
        break;
      case TERMINATE_RECORD_TYPE:
        return false;
      default:
        ThrowInvalidGif(D_GIF_ERR_WRONG_RECORD);
    }
  }
}

struct Bgr {
  std::uint8_t blue = 0, green = 0, red = 0;
};

// The frame's local colour table, else the global one; indices without a colour show black.
std::array<Bgr, 256> FrameColours(const GifFileType* gif) {
  const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  std::array<Bgr, 256> colours{};
  if (map == nullptr || map->Colors == nullptr) return colours;
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
    const GifColorType& c = map->Colors[i];
    colours[i] = Bgr{c.Blue, c.Green, c.Red};
  }
  return colours;
}

// The frame's rows in the order the file stores them: interlaced frames come
// in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(height);
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

// Draws count pixels of a decoded line onto device-format pixels; pixels of
// the transparent index are not drawn and keep what is underneath.
void DrawLine(const GifPixelType* line, int count, const std::array<Bgr, 256>& colours,
              int transparentIndex, std::uint8_t* out) {
  for (int x = 0; x < count; ++x, out += 4) {
    if (line[x] == transparentIndex) continue;
    const Bgr& colour = colours[line[x]];
    out[0] = colour.blue;
    out[1] = colour.green;
    out[2] = colour.red;
  }
}

void DrawFrame(GifFileType* gif, int transparentIndex, WorkBitmap& canvas) {
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) return;
  const std::array<Bgr, 256> colours = FrameColours(gif);
  // Only the columns and rows inside the screen are drawn; decoding stops at
  // the last visible row, so a frame far larger than its screen costs little.
  const int firstColumn = frame.Left;
  const int visibleWidth = std::max(0, std::min(frame.Width, canvas.Width() - frame.Left));
  const int visibleRows = std::max(0, std::min(frame.Height, canvas.Height() - frame.Top));
  std::vector<GifPixelType> line(frame.Width);
  int rowsLeft = visibleWidth > 0 ? visibleRows : 0;
  for (int y : RowOrder(frame.Height, frame.Interlace)) {
    if (rowsLeft == 0) break;
    Check(gif, DGifGetLine(gif, line.data(), frame.Width));
    if (y >= visibleRows) continue;
    --rowsLeft;
    DrawLine(line.data(), visibleWidth, colours, transparentIndex,
             canvas.ScanLine(frame.Top + y) + std::ptrdiff_t{firstColumn} * 4);
  }
}

// The logical screen; a side stored as 0 takes the first frame's extent, as
// the screen would otherwise hold no pixel at all.
void ScreenSize(const GifFileType* gif, bool hasFrame, int& width, int& height) {
  width = gif->SWidth;
  height = gif->SHeight;
  if (hasFrame && width == 0) width = gif->Image.Left + gif->Image.Width;
  if (hasFrame && height == 0) height = gif->Image.Top + gif->Image.Height;
  if (width <= 0 || height <= 0) throw ImageError("GIF image is not valid: it has no pixels");
}

// The file up to the first frame's pixels, its claim checked against the read
// limits before anything is made for it.
struct GifStart {
  GifFile gif;
  int width = 0;  // of the logical screen
  int height = 0;
  bool hasFrame = false;
  int transparentIndex = NO_TRANSPARENT_COLOR;

  // The first frame starts at the screen's top-left corner, reaches its right
  // and bottom edges and is stored row after row: each row of the screen is
  // one row of the frame, white only under its transparent pixels.
  bool FrameCoversTheScreenInOrder() const {
    const GifImageDesc& frame = gif->Image;
    return hasFrame && !frame.Interlace && frame.Left == 0 && frame.Top == 0 &&
           frame.Width >= width && frame.Height >= height;
  }
};

GifStart StartGif(GifInput& input) {
  GifStart start;
  int openError = 0;
  start.gif.reset(DGifOpen(&input, ReadInput, &openError));
  if (!start.gif) ThrowInvalidGif(openError);
  start.hasFrame = FindFirstFrame(start.gif.get(), start.transparentIndex);
  ScreenSize(start.gif.get(), start.hasFrame, start.width, start.height);
  const GifImageDesc& frame = start.gif->Image;
  CheckGifClaim({start.width, start.height, start.hasFrame, frame.Left, frame.Top, frame.Width,
                 frame.Height},
                input.BytesLeft());
  return start;
}

// One decoder on one file, read up to its first frame's pixels: what both the
// whole-picture read and the row source start from.
struct OpenedGif {
  std::unique_ptr<SourceStream> stream;
  std::unique_ptr<GifInput> input;  // what giflib's reads point at
  GifStart start;                   // after the input it reads from, so it is closed first
};

OpenedGif OpenGif(const std::string& path) {
  OpenedGif opened;
  opened.stream = std::make_unique<SourceStream>(path);
  opened.input = std::make_unique<GifInput>();
  opened.input->stream = opened.stream.get();
  opened.input->size = static_cast<std::size_t>(opened.stream->Size());
  opened.start = StartGif(*opened.input);
  return opened;
}

// The screen's rows of a first frame that covers it, decoded one at a time.
class GifRowSource final : public RowSource {
 public:
  explicit GifRowSource(OpenedGif gif)
      : RowSource(gif.start.width, gif.start.height, PixelFormat::Device32),
        gif_(std::move(gif)),
        colours_(FrameColours(gif_.start.gif.get())),
        line_(std::size_t(gif_.start.gif->Image.Width)) {}

  std::size_t RowBufferBytes() const override { return std::size_t(Width()) * 4; }

  // Writes every pixel of the row: white under the transparent ones.
  void ReadRow(std::uint8_t* row) override {
    GifFileType* gif = gif_.start.gif.get();
    Check(gif, DGifGetLine(gif, line_.data(), gif->Image.Width));
    for (int x = 0; x < Width(); ++x) {
      std::uint8_t* p = row + std::ptrdiff_t{x} * 4;
      p[0] = p[1] = p[2] = 0xFF;
      p[3] = 0;
    }
    DrawLine(line_.data(), Width(), colours_, gif_.start.transparentIndex, row);
  }

 private:
  OpenedGif gif_;
  std::array<Bgr, 256> colours_;
  std::vector<GifPixelType> line_;
};

}  // namespace

// A frame that covers the screen in order is its row source drained into the
// bitmap; any other first frame is drawn on a white screen.
void ReadGifFile(const std::string& path, WorkBitmap& bitmap) {
  OpenedGif gif = OpenGif(path);
  const GifStart& start = gif.start;
  WorkBitmap canvas;
  if (start.FrameCoversTheScreenInOrder()) {
    MakeReadRaster(canvas, start.width, start.height, PixelFormat::Device32,
                   InitialPixels::Undefined);
    GifRowSource rows(std::move(gif));
    DrainInto(rows, canvas);
  } else {
    MakeReadRaster(canvas, start.width, start.height, PixelFormat::Device32, InitialPixels::White);
    if (start.hasFrame) DrawFrame(start.gif.get(), start.transparentIndex, canvas);
  }
  bitmap = std::move(canvas);
}

std::unique_ptr<RowSource> OpenGifRowSource(const std::string& path) {
  OpenedGif gif = OpenGif(path);
  // A frame smaller than its screen, or one stored in interlaced passes, does
  // not give the screen's rows in order: that file is read whole.
  if (!gif.start.FrameCoversTheScreenInOrder()) return nullptr;
  return std::make_unique<GifRowSource>(std::move(gif));
}

}  // namespace crovanta
