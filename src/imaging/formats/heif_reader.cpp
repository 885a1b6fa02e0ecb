// Reading HEIF and AVIF files with libheif. libheif decodes a picture whole
// (grids of tiles included) and applies the file's rotation, mirroring and
// crop itself, so the read is a whole-picture one: its room in the read
// budget is taken from the header's size before anything is decoded.
#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/colour/srgb_conversion.h"
#include "imaging/formats/alpha_on_white.h"
#include "imaging/formats/heif_file.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/source_stream.h"
#include "imaging/image_error.h"

namespace crovanta {
namespace {

[[noreturn]] void ThrowInvalidHeif(const heif_error& error) {
  throw ImageError(std::string("HEIF image is not valid: ") +
                   (error.message && *error.message ? error.message : "unknown error"));
}

void Check(const heif_error& error) {
  if (error.code != heif_error_Ok) ThrowInvalidHeif(error);
}

// libheif reads the file through this, moving about in it as its boxes say;
// each move takes another reader of the one open file.
struct HeifInput {
  SourceStream stream;
  std::int64_t position = 0;
};

std::int64_t InputPosition(void* userData) { return static_cast<HeifInput*>(userData)->position; }

int InputRead(void* out, std::size_t size, void* userData) {
  auto* input = static_cast<HeifInput*>(userData);
  const std::size_t given = input->stream.Read(static_cast<std::uint8_t*>(out), size);
  input->position += static_cast<std::int64_t>(given);
  return given == size ? 0 : -1;
}

int InputSeek(std::int64_t position, void* userData) {
  auto* input = static_cast<HeifInput*>(userData);
  if (position < 0 || static_cast<std::uint64_t>(position) > input->stream.Size()) return -1;
  input->stream = input->stream.Another(static_cast<std::uint64_t>(position));
  input->position = position;
  return 0;
}

heif_reader_grow_status InputWaitForSize(std::int64_t size, void* userData) {
  const auto* input = static_cast<HeifInput*>(userData);
  return size >= 0 && static_cast<std::uint64_t>(size) <= input->stream.Size()
             ? heif_reader_grow_status_size_reached
             : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kInputReader{1, InputPosition, InputRead, InputSeek, InputWaitForSize};

struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

// What libheif holds beside our picture while it decodes: the coded planes
// (three, of up to 2 bytes a sample), the interleaved pixels it converts them
// to (4 samples) and a turned copy of those, each of the stored size.
std::int64_t DecoderBytes(int width, int height, int bitsPerSample) {
  const std::int64_t bytesPerSample = bitsPerSample > 8 ? 2 : 1;
  return std::int64_t{width} * height * bytesPerSample * (3 + 4 + 4);
}

// Claims checked before a sample is decoded: the picture as shown and as
// stored (before a crop or a turn) within the budget.
void CheckHeifClaim(const heif_image_handle* handle, int bitsPerSample) {
  const int width = heif_image_handle_get_width(handle);
  const int height = heif_image_handle_get_height(handle);
  const int storedWidth = std::max({heif_image_handle_get_ispe_width(handle), width, height});
  const int storedHeight = std::max({heif_image_handle_get_ispe_height(handle), width, height});
  if (width <= 0 || height <= 0) throw ImageError("HEIF image is not valid: it has no pixels");
  CheckRasterSize(width, height);
  RequireReadBudget(width, height,
                    ReadNeed{DevicePictureBytes(width, height),
                             DecoderBytes(storedWidth, storedHeight, bitsPerSample)});
}

// Interleaved red, green, blue, alpha samples of 8 bits, or of 16 bits (little
// endian) holding bitsPerSample, become device pixels over white.
void CopyRow(const std::uint8_t* in, int bitsPerSample, int width, std::uint8_t* out) {
  if (bitsPerSample <= 8) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
    }
  } else {
    // Each sample rounded to the nearest of 256 levels over the same range.
    const std::uint32_t top = (std::uint32_t{1} << bitsPerSample) - 1;
    auto eightBits = [top](const std::uint8_t* sample) {
      const std::uint32_t value = std::min<std::uint32_t>(std::uint32_t{sample[0]} | std::uint32_t{sample[1]} << 8, top);
      return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
    };
    for (int x = 0; x < width; ++x, in += 8, out += 4) {
      out[0] = eightBits(in + 4), out[1] = eightBits(in + 2), out[2] = eightBits(in);
      out[3] = eightBits(in + 6);
    }
  }
  ComposeBgraOntoWhite(out - std::ptrdiff_t{width} * 4, width);
}

HeifImage Decode(const heif_image_handle* handle, int bitsPerSample) {
  const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) throw ImageError("Not enough memory to read a HEIF image");
  options->ignore_transformations = 0;  // turned, mirrored and cropped as the file says
  heif_image* image = nullptr;
  Check(heif_decode_image(handle, &image, heif_colorspace_RGB,
                          bitsPerSample > 8 ? heif_chroma_interleaved_RRGGBBAA_LE
                                            : heif_chroma_interleaved_RGBA,
                          options.get()));
  return HeifImage(image);
}

void CopyPicture(const heif_image* image, int bitsPerSample, WorkBitmap& bitmap) {
  const int width = heif_image_get_primary_width(image);
  const int height = heif_image_get_primary_height(image);
  int stride = 0;
  const std::uint8_t* samples = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  if (!samples || width <= 0 || height <= 0) throw ImageError("HEIF image is not valid: it has no pixels");
  WorkBitmap picture;
  MakeReadRaster(picture, width, height, PixelFormat::Device32, InitialPixels::Undefined);
  for (int y = 0; y < height; ++y) {
    CopyRow(samples + std::ptrdiff_t{stride} * y, bitsPerSample, width, picture.ScanLine(y));
  }
  bitmap = std::move(picture);
}

// The picture's colours: its ICC profile, else its nclx primaries and
// transfer. A profile that cannot be had is no profile.
EmbeddedColour ColourOf(const heif_image_handle* handle) {
  EmbeddedColour colour;
  switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
      colour.iccProfile.resize(heif_image_handle_get_raw_color_profile_size(handle));
      if (colour.iccProfile.empty() ||
          heif_image_handle_get_raw_color_profile(handle, colour.iccProfile.data()).code != heif_error_Ok) {
        colour.iccProfile.clear();
      }
      break;
    }
    case heif_color_profile_type_nclx: {
      heif_color_profile_nclx* nclx = nullptr;
      if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
        colour.nclx = NclxColour{int(nclx->color_primaries), int(nclx->transfer_characteristics)};
      }
      heif_nclx_color_profile_free(nclx);
      break;
    }
    default:
      break;
  }
  return colour;
}

}  // namespace

void ReadHeifFile(const std::string& path, WorkBitmap& bitmap) {
  HeifInput input{SourceStream(path)};
  const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) throw ImageError("Not enough memory to read a HEIF image");
  // libheif's own bound, met by every item (a grid's tiles too) as its boxes
  // are read, before anything is made for it: a side of 32768, or a picture
  // of that side squared, as the library version reads it. Our budget, which
  // is tighter, is met before the decode.
  heif_context_set_maximum_image_size_limit(context.get(), 1 << 15);
  Check(heif_context_read_from_reader(context.get(), &kInputReader, &input, nullptr));
  heif_image_handle* primary = nullptr;
  Check(heif_context_get_primary_image_handle(context.get(), &primary));
  const std::unique_ptr<heif_image_handle, HandleRelease> handle(primary);
  const int bitsPerSample = std::max(heif_image_handle_get_luma_bits_per_pixel(handle.get()), 8);
  if (bitsPerSample > 16) throw ImageError("HEIF image is not valid: its samples have more than 16 bits");
  CheckHeifClaim(handle.get(), bitsPerSample);
  const HeifImage image = Decode(handle.get(), bitsPerSample);
  WorkBitmap picture;
  CopyPicture(image.get(), bitsPerSample, picture);
  ConvertToSrgb(picture, ColourOf(handle.get()));
  bitmap = std::move(picture);
}

}  // namespace crovanta
