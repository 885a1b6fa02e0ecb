/*
 * Makes WebP files in memory for the tests by driving libwebp. A still picture is wrapped in a
 * PictureOf and encoded into a memory writer, while an animation passes its frames one by one to
 * an animation encoder; both take their settings from ConfigFor. WithIccProfile works on finished
 * bytes and rebuilds the container around them. Results are copied out of libwebp's buffers before
 * those are freed, and a failed encode or assembly is thrown only after that cleanup.
 */
#include "imaging/webp_fixtures.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <random>
#include <stdexcept>

namespace crovanta::testing {
namespace {

// Owns the pixel memory that libwebp allocates on import. Copying is forbidden because two
// destructors would free the same memory.
struct PictureOf {
  WebPPicture picture{};
  explicit PictureOf(const BgraPicture& source) {
    if (!WebPPictureInit(&picture)) throw std::runtime_error("WebPPictureInit");
    // Has to be set before the import, which otherwise converts the pixels to YUV and loses exact
    // colours.
    picture.use_argb = 1;
    picture.width = source.width;
    picture.height = source.height;
    if (!WebPPictureImportBGRA(&picture, source.bgra.data(), source.width * 4)) {
      throw std::runtime_error("WebPPictureImportBGRA");
    }
  }
  ~PictureOf() { WebPPictureFree(&picture); }
  PictureOf(const PictureOf&) = delete;
  PictureOf& operator=(const PictureOf&) = delete;
};

WebPConfig ConfigFor(bool lossless, int quality) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::runtime_error("WebPConfigInit");
  config.lossless = lossless ? 1 : 0;
  config.quality = float(quality);
  // Keeps the colours under fully transparent pixels, which the encoder may otherwise change to
  // save space.
  config.exact = 1;
  config.method = 0;  // fastest: the tests need files, not small ones
  return config;
}

std::vector<std::uint8_t> Encode(const BgraPicture& source, bool lossless, int quality) {
  PictureOf picture(source);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.picture.writer = WebPMemoryWrite;
  picture.picture.custom_ptr = &writer;
  const WebPConfig config = ConfigFor(lossless, quality);
  const bool ok = WebPEncode(&config, &picture.picture) != 0;
  // Copied even after a failure, so that the writer can be cleared on one path before the error is
  // thrown.
  std::vector<std::uint8_t> bytes(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!ok) throw std::runtime_error("WebPEncode");
  return bytes;
}

}  // namespace

// The same arguments give the same picture again. A fixed alpha draws no random number, so the
// colours differ from those of a random-alpha picture with the same seed.
BgraPicture RandomBgra(int width, int height, int alpha, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  BgraPicture picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < 3; ++c) picture.bgra.push_back(std::uint8_t(byte(random)));
    picture.bgra.push_back(std::uint8_t(alpha < 0 ? byte(random) : alpha));
  }
  return picture;
}

BgraPicture PlainBgra(int width, int height, std::uint8_t blue, std::uint8_t green,
                      std::uint8_t red, std::uint8_t alpha) {
  BgraPicture picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) picture.bgra.insert(picture.bgra.end(), {blue, green, red, alpha});
  return picture;
}

// In lossless mode, quality sets the effort spent on compression and not the fidelity.
std::vector<std::uint8_t> EncodeWebpLossless(const BgraPicture& picture) { return Encode(picture, true, 100); }

std::vector<std::uint8_t> EncodeWebpLossy(const BgraPicture& picture, int quality) {
  return Encode(picture, false, quality);
}

std::vector<std::uint8_t> EncodeWebpAnimation(const std::vector<BgraPicture>& frames, bool lossless) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) throw std::runtime_error("WebPAnimEncoderOptionsInit");
  // The first frame sets the canvas size, so the list must not be empty.
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames.front().width, frames.front().height, &options);
  if (!encoder) throw std::runtime_error("WebPAnimEncoderNew");
  const WebPConfig config = ConfigFor(lossless, 90);
  int timestamp = 0;
  bool ok = true;
  for (const BgraPicture& frame : frames) {
    PictureOf picture(frame);
    ok = ok && WebPAnimEncoderAdd(encoder, &picture.picture, timestamp, &config);
    timestamp += 100;
  }
  WebPData data;
  WebPDataInit(&data);
  // The null frame marks the end and so gives the last frame its duration. Three frames start at
  // 0, 100 and 200 ms, and the animation ends at 300.
  ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
       WebPAnimEncoderAssemble(encoder, &data);
  std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  if (!ok) throw std::runtime_error("WebPAnimEncoder");
  return bytes;
}

std::vector<std::uint8_t> WithIccProfile(const std::vector<std::uint8_t>& webp,
                                         const std::vector<std::uint8_t>& profile) {
  const WebPData image{webp.data(), webp.size()};
  const WebPData chunk{profile.data(), profile.size()};
  // The 1 makes the mux copy the data, as it does for the chunk below.
  WebPMux* mux = WebPMuxCreate(&image, 1);
  WebPData assembled;
  WebPDataInit(&assembled);
  const bool ok = mux && WebPMuxSetChunk(mux, "ICCP", &chunk, 1) == WEBP_MUX_OK &&
                  WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  std::vector<std::uint8_t> bytes(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  if (!ok) throw std::runtime_error("WebPMux");
  return bytes;
}

}  // namespace crovanta::testing
