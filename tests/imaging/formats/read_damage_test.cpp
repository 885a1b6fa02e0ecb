// A JPEG whose data ends early is noted for the read however it is decoded:
// one decoder, in stages, or in bands whose lower ones run on threads of their own.
#include "imaging/formats/read_damage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "common/temp_folder.h"
#include "imaging/codec_fixtures.h"
#include "imaging/formats/decode_policy.h"
#include "imaging/formats/jpeg_file.h"

namespace crovanta::testing {
namespace {

struct Decoding {
  const char* name;
  int bands;
  JpegStageUse stages;
};

// The notes of one whole read of path, decoded the given way.
std::vector<std::string> NotesOfRead(const std::string& path, const Decoding& decoding) {
  DecodePolicy policy;
  policy.banding.forcedBands = decoding.bands;
  policy.banding.minBandPixels = 0;
  policy.staging = decoding.stages;
  const ReadDamage damage;
  WorkBitmap picture;
  ReadJpegFile(path, picture, policy);
  return damage.Notes();
}

TEST(ReadDamage, AJpegCutOffInItsLowestBandIsNotedHoweverItIsDecoded) {
  TempFolder folder;
  JpegFixture jpeg;
  jpeg.width = 256, jpeg.height = 512, jpeg.storedColourSpace = JCS_YCbCr;
  jpeg.samples = PhotoLikeRgb(256, 512, 5);
  const std::vector<std::uint8_t> whole = EncodeJpegFixture(jpeg);
  // Its data stops in the lowest quarter of the picture; the file is closed.
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() * 7 / 8));
  cut.insert(cut.end(), {0xFF, 0xD9});
  WriteBytes(folder / "whole.jpg", whole);
  WriteBytes(folder / "cut.jpg", cut);
  for (const Decoding& decoding : {Decoding{"one decoder", 1, JpegStageUse::Never},
                                   Decoding{"four bands", 4, JpegStageUse::Never},
                                   Decoding{"stages", 1, JpegStageUse::Always},
                                   Decoding{"stages on one thread", 1, JpegStageUse::AlwaysOnOneThread}}) {
    SCOPED_TRACE(decoding.name);
    EXPECT_TRUE(NotesOfRead(folder / "whole.jpg", decoding).empty());
    const std::vector<std::string> notes = NotesOfRead(folder / "cut.jpg", decoding);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "decoded with damage: its data ends early, the rest of the picture is grey "
                        "(JPEG warning #" + std::to_string(JWRN_HIT_MARKER) + ")");
  }
}

}  // namespace
}  // namespace crovanta::testing
