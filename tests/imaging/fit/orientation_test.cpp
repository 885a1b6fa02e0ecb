// The Exif orientation of a JPEG file's head, and the eight ways of turning a
// picture upright by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/exif_block.h"
#include "imaging/formats/exif_orientation.h"
#include "imaging/fit/orient_picture.h"

namespace crovanta {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ExifSegment;

const Bytes kSoi = {0xFF, 0xD8};
// The length field counts its own two bytes, so 2 means an empty segment.
const Bytes kSos = {0xFF, 0xDA, 0x00, 0x02};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    for (const std::uint8_t byte : part) all.push_back(byte);
  }
  return all;
}

ExifOrientation Read(const Bytes& head) { return ReadExifOrientation(head.data(), head.size()); }

TEST(ExifOrientation, EveryValueInEitherByteOrder) {
  for (const bool bigEndian : {true, false}) {
    for (std::uint16_t value = 1; value <= 8; ++value) {
      // The cast ties the enumerators to the numbers stored in the file, 1 to 8.
      EXPECT_EQ(Read(Join({kSoi, ExifSegment(value, bigEndian), kSos})), ExifOrientation(value))
          << value << (bigEndian ? " MM" : " II");
    }
  }
}

TEST(ExifOrientation, FoundBehindOtherSegments) {
  const Bytes jfif = {0xFF, 0xE0, 0x00, 0x04, 'J', 'F'};
  // Has the same FF E1 marker as an Exif segment, so the reader must look at the content before it
  // settles on one.
  const Bytes xmp = {0xFF, 0xE1, 0x00, 0x06, 'h', 't', 't', 'p'};
  // The lone 0xFF is a fill byte, which may stand before a marker and has to be skipped.
  EXPECT_EQ(Read(Join({kSoi, {0xFF}, jfif, xmp, ExifSegment(6), kSos})), ExifOrientation::TurnedRight);
}

// Whatever is missing or damaged, the picture is taken as stored.
TEST(ExifOrientation, MissingOrDamagedIsUpright) {
  const Bytes exif = ExifSegment(6);
  // The segment ends with the entry's four value bytes and the four-byte offset of the next IFD.
  // The value is big-endian here, so its low byte is at valueAt + 1.
  const std::size_t valueAt = exif.size() - 8;  // the orientation value's first byte
  // Damages one byte of a fresh copy, so a case has a single fault. The position counts from the
  // start of the Exif segment, two bytes behind the start of the file.
  auto changed = [&](std::size_t at, std::uint8_t byte) {
    Bytes damaged = exif;
    damaged[at] = byte;
    return Join({kSoi, damaged, kSos});
  };
  struct Case {
    const char* name;
    Bytes head;
  };
  const Bytes whole = Join({kSoi, exif, kSos});
  // Counted from the end of the segment, the entry's type has its low byte at 13 and its count at
  // 9. The cut-off case adds 2 for the start marker and stops right before the value.
  const std::vector<Case> cases = {
      {"no Exif", Join({kSoi, kSos})},
      {"not a JPEG file", Join({{0x89, 'P'}, exif})},
      {"Exif after the image data", Join({kSoi, kSos, exif})},
      {"cut off in the entry", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(2 + valueAt))},
      {"segment longer than the file", changed(2, 0x7F)},
      {"segment length below 2", Join({kSoi, {0xFF, 0xE1, 0x00, 0x01}, exif})},
      {"unknown byte order", changed(10, 'X')},
      {"IFD beyond the block", changed(17, 0xF0)},
      {"entry count beyond the block", changed(19, 0x7F)},
      {"value 0", changed(valueAt + 1, 0)},
      {"value 9", changed(valueAt + 1, 9)},
      {"type LONG, not SHORT", changed(exif.size() - 13, 4)},
      {"count 2", changed(exif.size() - 9, 2)},
      {"empty", {}},
  };
  // The undamaged head must give something other than Upright, or the cases below would pass with
  // a reader that finds nothing.
  ASSERT_EQ(Read(whole), ExifOrientation::TurnedRight);
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.head), ExifOrientation::Upright) << c.name;
  }
}

// The upright 3 x 2 picture
//   a b c
//   d e f
// as a camera stores it under each orientation.
struct StoredCase {
  ExifOrientation orientation;
  int width;
  int height;
  const char* rows;  // the stored pixels row by row
};

// TurnedRight is stored as the rows cf, be, ad. Turned clockwise, the left column read from the
// bottom becomes the first row, abc, and the right column the second, def. The last four forms
// swap width and height.
const StoredCase kStored[] = {
    {ExifOrientation::Upright, 3, 2, "abcdef"},
    {ExifOrientation::MirroredLeftRight, 3, 2, "cbafed"},
    {ExifOrientation::Turned180, 3, 2, "fedcba"},
    {ExifOrientation::MirroredTopBottom, 3, 2, "defabc"},
    {ExifOrientation::Transposed, 2, 3, "adbecf"},
    {ExifOrientation::TurnedRight, 2, 3, "cfbead"},
    {ExifOrientation::Transversed, 2, 3, "fcebda"},
    {ExifOrientation::TurnedLeft, 2, 3, "daebfc"},
};

// A picture whose pixels carry the letters in their blue byte.
WorkBitmap Lettered(int width, int height, const char* rows, PixelFormat format) {
  WorkBitmap picture;
  // Only the first byte of a pixel gets a letter; the others stay white and are not compared.
  picture.Reset(width, height, format, InitialPixels::White);
  const int bytes = picture.BytesPerPixel();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.ScanLine(y)[x * bytes] = std::uint8_t(rows[y * width + x]);
  }
  return picture;
}

// Reads back what Lettered wrote, stepping by the picture's own pixel size, so one expected string
// serves both formats.
std::string Letters(const WorkBitmap& picture) {
  std::string rows;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) rows += char(picture.ScanLine(y)[x * picture.BytesPerPixel()]);
  }
  return rows;
}

TEST(OrientPicture, EveryStoredFormStandsUpright) {
  // The pixel sizes differ, four bytes and three, and the turned picture must keep the format it
  // came in.
  for (const PixelFormat format : {PixelFormat::Device32, PixelFormat::Bgr24}) {
    for (const StoredCase& c : kStored) {
      const WorkBitmap upright = OrientPicture(Lettered(c.width, c.height, c.rows, format), c.orientation);
      EXPECT_EQ(upright.Width(), 3);
      EXPECT_EQ(upright.Height(), 2);
      EXPECT_EQ(upright.Format(), format);
      EXPECT_EQ(Letters(upright), "abcdef") << "orientation " << int(c.orientation);
    }
  }
}

}  // namespace
}  // namespace crovanta
