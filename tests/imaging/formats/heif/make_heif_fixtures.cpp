// Writes the HEIF and AVIF files of the reader's tests into the folder given.
// They are made once, with libheif's HEVC (x265) and AV1 (aom) encoders, and
// kept in the tree, since a build's libheif may well decode without encoders:
//   cmake --build build --target crovanta_make_heif_fixtures
//   build/tests/imaging/formats/crovanta_make_heif_fixtures tests/imaging/formats/heif
#include <libheif/heif.h>
#include <lcms2.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns a failed libheif call into an exception. No caller catches it, so the program ends there,
// before the name of the file in progress is printed.
void Check(heif_error error) {
  if (error.code != heif_error_Ok) throw std::runtime_error(error.message);
}

struct Rgb {
  int red, green, blue;
};

// Four quadrants: red, green above; blue, yellow below.
Rgb QuadrantColour(int x, int y, int width, int height) {
  // The middle column and row belong to the right and bottom halves: at 64 x 48 these start at x
  // 32 and y 24. With four different colours, a turned picture can't be mistaken for a mirrored
  // one.
  const bool right = x >= width / 2, bottom = y >= height / 2;
  if (!bottom) return right ? Rgb{30, 200, 40} : Rgb{220, 30, 30};
  return right ? Rgb{230, 220, 40} : Rgb{40, 50, 210};
}

// There are four samples for each pixel even without alpha, so a pixel starts at (y * width + x) *
// 4 in every picture.
struct Picture {
  int width = 0, height = 0, bits = 8;
  bool alpha = false;
  // Samples of bits each at (x, y): red, green, blue, alpha.
  std::vector<std::uint16_t> samples;
};

Picture Quadrants(int width, int height) {
  Picture picture{width, height, 8, false, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = QuadrantColour(x, y, width, height);
      // The 255 only fills the fourth place; with alpha off it is not copied into the image.
      picture.samples.insert(picture.samples.end(),
                             {std::uint16_t(c.red), std::uint16_t(c.green), std::uint16_t(c.blue), 255});
    }
  }
  return picture;
}

// Copies the samples into a new interleaved libheif image, which the caller must release.
heif_image* ImageOf(const Picture& picture) {
  heif_image* image = nullptr;
  const bool deep = picture.bits > 8;
  const heif_chroma chroma =
      deep ? (picture.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (picture.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  Check(heif_image_create(picture.width, picture.height, heif_colorspace_RGB, chroma, &image));
  Check(heif_image_add_plane(image, heif_channel_interleaved, picture.width, picture.height, picture.bits));
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const int channels = picture.alpha ? 4 : 3;
  for (int y = 0; y < picture.height; ++y) {
    // The stride comes from libheif and may be larger than the bytes of a row, so each row starts
    // from it instead of following on from the last one.
    std::uint8_t* out = plane + std::ptrdiff_t{stride} * y;
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const std::uint16_t value = picture.samples[(std::size_t(y) * picture.width + x) * 4 + c];
        // Samples above 8 bits take two bytes, low byte first, to match the LE layouts chosen
        // above: 800 is 0x0320 and is written as 0x20, 0x03.
        if (deep) {
          *out++ = std::uint8_t(value & 0xFF);
          *out++ = std::uint8_t(value >> 8);
        } else {
          *out++ = std::uint8_t(value);
        }
      }
    }
  }
  return image;
}

// An empty {} means HEVC, upright, without a colour profile. The callers fill the members by
// position, so their order must not change.
struct Encoding {
  heif_compression_format format = heif_compression_HEVC;
  heif_orientation orientation = heif_orientation_normal;
  bool gridForCrop = false;
  std::vector<std::uint8_t> icc;
  int nclxPrimaries = 0;  // 0: no nclx box
};

// Adds one picture to the context. The returned handle belongs to the caller, while the encoder,
// image, options and profile are released here.
heif_image_handle* Encode(heif_context* context, const Picture& picture, const Encoding& how) {
  heif_encoder* encoder = nullptr;
  Check(heif_context_get_encoder_for_format(context, how.format, &encoder));
  // The encoding is lossy, so decoded colours come close to the given ones but need not match them
  // exactly.
  Check(heif_encoder_set_lossy_quality(encoder, 92));
  heif_image* image = ImageOf(picture);
  if (!how.icc.empty()) Check(heif_image_set_raw_color_profile(image, "prof", how.icc.data(), how.icc.size()));
  heif_color_profile_nclx* nclx = nullptr;
  if (how.nclxPrimaries) {
    nclx = heif_nclx_color_profile_alloc();
    Check(heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(how.nclxPrimaries)));
    Check(heif_nclx_color_profile_set_transfer_characteristics(nclx, 13));
    Check(heif_nclx_color_profile_set_matrix_coefficients(nclx, 6));
    nclx->full_range_flag = 1;
    Check(heif_image_set_nclx_color_profile(image, nclx));
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  // Decides how an odd size is stored: with the workaround the picture is wrapped in a grid,
  // without it a crop is recorded. It is set both ways because libheif turns it on by default.
  options->macOS_compatibility_workaround = how.gridForCrop ? 1 : 0;
  // The samples are encoded as they are, and the orientation is recorded for the reader to apply.
  options->image_orientation = how.orientation;
  // The options keep only a pointer, so the profile may be freed only after the encoding. It is
  // null when no primaries were asked for.
  options->output_nclx_profile = nclx;
  heif_image_handle* handle = nullptr;
  Check(heif_context_encode_image(context, image, encoder, options, &handle));
  heif_encoding_options_free(options);
  if (nclx) heif_nclx_color_profile_free(nclx);
  heif_image_release(image);
  heif_encoder_release(encoder);
  return handle;
}

// All pictures share one encoding, and primary is an index into them, so it must be below their
// number. The handles are held until the file is written, since choosing the primary image needs
// one of them.
void Write(const std::string& folder, const char* name, const std::vector<Picture>& pictures,
           const Encoding& how, int primary = 0) {
  heif_context* context = heif_context_alloc();
  std::vector<heif_image_handle*> handles;
  for (const Picture& picture : pictures) handles.push_back(Encode(context, picture, how));
  Check(heif_context_set_primary_image(context, handles[std::size_t(primary)]));
  Check(heif_context_write_to_file(context, (folder + "/" + name).c_str()));
  for (heif_image_handle* handle : handles) heif_image_handle_release(handle);
  heif_context_free(context);
  std::printf("%s\n", name);
}

Picture Plain(int width, int height, Rgb colour) {
  Picture picture{width, height, 8, false, {}};
  for (int i = 0; i < width * height; ++i) {
    picture.samples.insert(picture.samples.end(), {std::uint16_t(colour.red), std::uint16_t(colour.green),
                                                   std::uint16_t(colour.blue), 255});
  }
  return picture;
}

// 10-bit samples, the left half clear, the right half an opaque colour.
Picture HalfClearTenBit(int width, int height) {
  Picture picture{width, height, 10, true, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool clear = x < width / 2;
      // Both halves have the same colour and differ only in alpha, 0 or the 10-bit maximum of
      // 1023. A reader that ignores alpha therefore shows one even area.
      picture.samples.insert(picture.samples.end(), {800, 400, 100, std::uint16_t(clear ? 0 : 1023)});
    }
  }
  return picture;
}

// Builds the profile in memory from the Display P3 primaries, a D65 white point and the sRGB
// curve.
std::vector<std::uint8_t> DisplayP3Icc() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  // In the order of lcms2's curve type 4: exponent, scale, offset, slope of the straight part, and
  // the input where the two parts meet. Up to 0.04045 the value is divided by 12.92; above it, ((x
  // + 0.055) / 1.055) is raised to 2.4.
  const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  // All three channels share one curve, so it is freed once, after the profile is closed.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // The first call has no buffer and only reports the size; the second fills a buffer of that
  // size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const Picture quadrants = Quadrants(64, 48);
  Write(folder, "quadrants.heic", {quadrants}, {});
  // Once the turn is applied, the 64 x 48 picture should be read as 48 x 64.
  Write(folder, "quadrants-turned.heic", {quadrants}, {heif_compression_HEVC, heif_orientation_rotate_90_cw});
  Write(folder, "quadrants-mirrored.avif", {quadrants},
        {heif_compression_AV1, heif_orientation_flip_horizontally});
  // Both sides are odd, which the encoder can't store directly, so this file and the next cover
  // the two ways of getting back to 33 x 17.
  Write(folder, "odd-size-cropped.heic", {Plain(33, 17, {40, 50, 210})}, {});
  Write(folder, "odd-size-grid.heic", {Plain(33, 17, {40, 50, 210})}, {heif_compression_HEVC,
                                                                       heif_orientation_normal, true});
  Write(folder, "ten-bit-half-clear.heic", {HalfClearTenBit(32, 16)}, {});
  // The first picture is red and the second, the primary one, is blue, so a reader that simply
  // takes the first is caught.
  Write(folder, "second-is-primary.heic", {Plain(16, 16, {220, 30, 30}), Plain(16, 16, {40, 50, 210})}, {}, 1);
  Encoding p3Icc;
  // The samples are not converted: 200, 60, 50 are already Display P3 values. The file below gives
  // the same colour with its primaries stated by number, so both should read alike apart from
  // encoding loss.
  p3Icc.icc = DisplayP3Icc();
  Write(folder, "display-p3-icc.heic", {Plain(16, 16, {200, 60, 50})}, p3Icc);
  Encoding p3Nclx;
  p3Nclx.format = heif_compression_AV1;
  p3Nclx.nclxPrimaries = 12;  // Display P3 (SMPTE EG 432-1), sRGB transfer
  Write(folder, "display-p3-nclx.avif", {Plain(16, 16, {200, 60, 50})}, p3Nclx);
  return 0;
}
