// Reading GIF files with giflib: the first frame alone, drawn at its offsets on
// a white logical screen; its transparent index stays white.
#include "imaging/formats/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/formats/gif_read_limits.h"
#include "imaging/formats/source_bytes.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

struct MemoryInput {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
};

// giflib reads through this; a short count tells it the file has ended.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
  const std::size_t available = std::min(wanted, input->size - input->offset);
  if (available > 0) std::memcpy(out, input->data + input->offset, available);
  input->offset += available;
  return static_cast<int>(available);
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
    std::uint8_t* out = canvas.ScanLine(frame.Top + y) + std::ptrdiff_t{firstColumn} * 4;
    for (int x = 0; x < visibleWidth; ++x, out += 4) {
      if (line[x] == transparentIndex) continue;
      const Bgr& colour = colours[line[x]];
      out[0] = colour.blue;
      out[1] = colour.green;
      out[2] = colour.red;
    }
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

}  // namespace

void ReadGifFile(const std::string& path, WorkBitmap& bitmap) {
  const std::vector<std::uint8_t> bytes = ReadSourceBytes(path);
  MemoryInput input{bytes.data(), bytes.size(), 0};
  int openError = 0;
  GifFile gif(DGifOpen(&input, ReadFromMemory, &openError));
  if (!gif) ThrowInvalidGif(openError);
  int transparentIndex = NO_TRANSPARENT_COLOR;
  const bool hasFrame = FindFirstFrame(gif.get(), transparentIndex);
  int width = 0, height = 0;
  ScreenSize(gif.get(), hasFrame, width, height);
  const GifImageDesc& frame = gif->Image;
  CheckGifClaim({width, height, hasFrame, frame.Left, frame.Top, frame.Width, frame.Height},
                input.size - input.offset);
  WorkBitmap canvas;
  canvas.Reset(width, height, PixelFormat::Device32, InitialPixels::White);
  if (hasFrame) DrawFrame(gif.get(), transparentIndex, canvas);
  bitmap = std::move(canvas);
}

}  // namespace crovanta
