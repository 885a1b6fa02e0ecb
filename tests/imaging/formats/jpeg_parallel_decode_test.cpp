// A JPEG decoded by several processors, in bands or in two stages or both,
// gives exactly the picture of one decoder: every row layout and sampling,
// restart markers or none, the whole-picture read, the row source and a
// streamed cut on the band edges; damaged files fail as one decoder fails.
#include "imaging/formats/jpeg_bands.h"
#include "imaging/formats/jpeg_decoder.h"
#include "imaging/formats/jpeg_stages.h"
#include "imaging/formats/read_budget.h"
#include "imaging/formats/read_damage.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/recording_notifier.h"
#include "common/temp_folder.h"
#include "imaging/batch/streamed_result.h"
#include "imaging/codec_fixtures.h"
#include "imaging/fit/cut_and_fit.h"
#include "imaging/field_settings.h"
#include "imaging/files/result_file.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/row_source.h"
#include "imaging/formats/row_writer.h"
#include "imaging/image_error.h"
#include "imaging/processor_share.h"

namespace crovanta::testing {
namespace {

struct BandFixture {
  const char* name;
  int width;
  int height;
  J_COLOR_SPACE stored;
  int hSampling;  // of the first component; the others are sampled 1 x 1
  int vSampling;
  int restartRows;  // 0: no restart markers
  bool progressive = false;
  bool arithmetic = false;
};

// Rows of MCUs are 8 pixel rows times the vertical sampling; the odd sizes
// end in the middle of an MCU both ways. Greyscale, progressive and
// arithmetic-coded files are read in one band, and progressive and
// arithmetic-coded ones in one stage: they are in the table to show that
// they still are the same.
const BandFixture kFixtures[] = {
    {"4:4:4", 96, 160, JCS_YCbCr, 1, 1, 0},
    {"4:2:2", 96, 160, JCS_YCbCr, 2, 1, 0},
    {"4:2:0", 96, 160, JCS_YCbCr, 2, 2, 0},
    {"4:4:0", 96, 160, JCS_YCbCr, 1, 2, 0},
    {"4:2:0 odd", 101, 157, JCS_YCbCr, 2, 2, 0},
    {"4:2:0 tall", 45, 1001, JCS_YCbCr, 2, 2, 0},  // many more rows of MCUs than the stages' ring
    {"4:2:2 odd", 77, 131, JCS_YCbCr, 2, 1, 0},
    {"4:2:0 restarts", 101, 157, JCS_YCbCr, 2, 2, 1},
    {"4:4:4 restarts", 96, 160, JCS_YCbCr, 1, 1, 2},
    {"RGB as stored", 83, 141, JCS_RGB, 1, 1, 0},
    {"greyscale", 99, 150, JCS_GRAYSCALE, 1, 1, 0},
    {"greyscale restarts", 99, 150, JCS_GRAYSCALE, 1, 1, 1},
    {"CMYK", 90, 149, JCS_CMYK, 1, 1, 0},
    {"YCCK 4:2:0", 90, 149, JCS_YCCK, 2, 2, 0},
    {"YCCK restarts", 90, 149, JCS_YCCK, 2, 2, 1},
    {"progressive 4:2:0", 96, 160, JCS_YCbCr, 2, 2, 0, true},
    {"arithmetic 4:2:0", 96, 160, JCS_YCbCr, 2, 2, 0, false, true},
};

const BandFixture& Fixture(const std::string& name) {
  for (const BandFixture& fixture : kFixtures) {
    if (fixture.name == name) return fixture;
  }
  throw std::invalid_argument(name);
}

std::vector<std::uint8_t> EncodeBandFixture(const BandFixture& band, int quality = 85) {
  JpegFixture fixture;
  fixture.width = band.width;
  fixture.height = band.height;
  fixture.storedColourSpace = band.stored;
  const bool fourComponents = band.stored == JCS_CMYK || band.stored == JCS_YCCK;
  fixture.components = band.stored == JCS_GRAYSCALE ? 1 : fourComponents ? 4 : 3;
  fixture.quality = quality;
  fixture.hSampling = band.hSampling;
  fixture.vSampling = band.vSampling;
  fixture.restartRows = band.restartRows;
  fixture.progressive = band.progressive;
  fixture.arithmetic = band.arithmetic;
  const std::vector<std::uint8_t> rgb = PhotoLikeRgb(band.width, band.height, 7);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    for (int c = 0; c < fixture.components; ++c) {
      fixture.samples.push_back(std::uint8_t(rgb[i + std::size_t(c % 3)] ^ (c == 3 ? 0x5A : 0)));
    }
  }
  return EncodeJpegFixture(fixture);
}

// How a test decodes: bands forced (1: none), and whether in two stages.
struct Decoding {
  int bands = 1;
  int overlapImcuRows = 0;
  JpegStageUse stages = JpegStageUse::Never;

  // The read's decode policy: bands of any size where they are forced.
  operator DecodePolicy() const {
    DecodePolicy policy;
    policy.banding.forcedBands = bands;
    policy.banding.minBandPixels = 0;
    policy.banding.overlapImcuRows = overlapImcuRows;
    policy.staging = stages;
    return policy;
  }
};

constexpr JpegStageUse kStaged[] = {JpegStageUse::Always, JpegStageUse::AlwaysOnOneThread};

// The picture's rows, or the error that ended the read.
struct Decoded {
  std::vector<std::uint8_t> rows;
  std::string error;
  bool operator==(const Decoded&) const = default;
};

// afterOpen: what happens to the file between its open and its decoding.
Decoded WholeRead(const std::string& path, const DecodePolicy& policy,
                  const std::function<void()>& afterOpen = {}) {
  Decoded decoded;
  try {
    WorkBitmap picture;
    OpenedJpeg jpeg = OpenJpeg(path, policy);
    if (afterOpen) afterOpen();
    ReadJpegFile(std::move(jpeg), picture);
    const std::size_t rowBytes =
        std::size_t(picture.Width()) * std::size_t(picture.BytesPerPixel());
    for (int y = 0; y < picture.Height(); ++y) {
      decoded.rows.insert(decoded.rows.end(), picture.ScanLine(y), picture.ScanLine(y) + rowBytes);
    }
  } catch (const ImageError& error) {
    decoded.error = error.what();
  }
  return decoded;
}

Decoded WholeRead(const std::string& path, int bands, int overlap = 0) {
  return WholeRead(path, Decoding{bands, overlap});
}

// The rows handed on before a damaged file's error are kept with it.
Decoded RowSourceRead(const std::string& path, const DecodePolicy& policy,
                      const std::function<void(int row)>& beforeRow = {}) {
  Decoded decoded;
  try {
    const std::unique_ptr<RowSource> source = OpenJpegRowSource(path, policy);
    const std::size_t rowBytes =
        std::size_t(source->Width()) * std::size_t(BytesPerPixel(source->Format()));
    std::vector<std::uint8_t> row(source->RowBufferBytes());
    for (int y = 0; y < source->Height(); ++y) {
      if (beforeRow) beforeRow(y);
      source->ReadRow(row.data());
      decoded.rows.insert(decoded.rows.end(), row.begin(), row.begin() + std::ptrdiff_t(rowBytes));
    }
  } catch (const ImageError& error) {
    decoded.error = error.what();
  }
  return decoded;
}

Decoded RowSourceRead(const std::string& path, int bands, int overlap = 0,
                      const std::function<void(int row)>& beforeRow = {}) {
  return RowSourceRead(path, Decoding{bands, overlap}, beforeRow);
}

// A damaged copy of a good file, and what was done to it.
struct Damage {
  std::string label;
  std::vector<std::uint8_t> bytes;
  bool truncated = false;  // cut off before its picture ends: no read may pass it as whole
};

// The damage every way of decoding must meet as one decoder does: the end
// marker missing (the last rows still decode from the data there is), and at
// each fraction of the file the file cut off, or 40 garbage bytes with a
// marker where none belongs.
std::vector<Damage> DamagedCopies(const std::vector<std::uint8_t>& whole,
                                  std::initializer_list<double> fractions) {
  std::vector<Damage> copies;
  copies.push_back({"no end marker", {whole.begin(), whole.end() - 2}});
  for (double at : fractions) {
    const auto cut = std::size_t(double(whole.size()) * at);
    const std::vector<std::uint8_t> head(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    copies.push_back({"cut at " + std::to_string(at), head, true});
    std::vector<std::uint8_t> garbled = whole;
    for (std::size_t i = 0; i < 40; ++i) garbled[cut + i] = std::uint8_t(i * 37 + 1);
    garbled[cut + 20] = 0xFF;
    garbled[cut + 21] = 0xD8;
    copies.push_back({"garbage at " + std::to_string(at), std::move(garbled)});
  }
  return copies;
}

class JpegParallelDecodeTest : public ::testing::Test {
 protected:
  std::string Write(const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder_ / "source.jpg";
    WriteBytes(path, bytes);
    return path;
  }
  TempFolder folder_;
};

TEST_F(JpegParallelDecodeTest, BandedDecodeIsTheOneBandDecodeToTheByte) {
  for (const BandFixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string path = Write(EncodeBandFixture(fixture));
    const Decoded oneBand = WholeRead(path, 1);
    ASSERT_TRUE(oneBand.error.empty()) << oneBand.error;
    for (int bands : {2, 3, 5}) {
      SCOPED_TRACE(std::to_string(bands) + " bands");
      EXPECT_TRUE(WholeRead(path, bands) == oneBand);
      EXPECT_TRUE(WholeRead(path, bands, 1) == oneBand) << "one more MCU row of overlap";
      EXPECT_TRUE(RowSourceRead(path, bands) == oneBand);
    }
  }
}

// The last file of a batch: every processor busy when its decoding starts,
// one given back halfway; the rows left are split then, as the processors
// allow, and still join into the one-band picture.
TEST_F(JpegParallelDecodeTest, BandsSplitOffHalfwayJoinExactly) {
  for (const char* name : {"4:2:0 odd", "YCCK restarts"}) {
    SCOPED_TRACE(name);
    const std::string path = Write(EncodeBandFixture(Fixture(name)));
    std::vector<std::unique_ptr<BusyProcessor>> workers;
    while (int(workers.size()) < ProcessorCount()) workers.push_back(std::make_unique<BusyProcessor>());
    const Decoded splitHalfway = RowSourceRead(path, 0, 0, [&](int row) {
      if (row == 37) workers.clear();
    });
    EXPECT_TRUE(splitHalfway == WholeRead(path, 1));
  }
}

// The comparison sees a band that goes wrong at its top edge: one that starts
// a row of MCUs late (the library's own context row is what a band without
// any overlap would get, and that is exact, as the table shows).
TEST_F(JpegParallelDecodeTest, ABandThatStartsTooLateIsSeen) {
  const std::string path = Write(EncodeBandFixture(Fixture("4:2:0")));
  EXPECT_FALSE(RowSourceRead(path, 2, -1) == WholeRead(path, 1));
}

TEST_F(JpegParallelDecodeTest, AStreamedCutOnTheBandEdgesIsTheWholePictureCut) {
  const BandFixture& fixture = Fixture("4:2:0 odd");
  const std::string path = Write(EncodeBandFixture(fixture));
  const int edge = BandSplitRow(0, fixture.height, 16);
  const int upperEdge = BandSplitRow(0, edge, 16);
  ASSERT_GT(upperEdge, 0);
  FieldSettings settings;
  settings.fields[SettingField::Top] = std::to_string(upperEdge);
  settings.fields[SettingField::Bottom] = std::to_string(fixture.height - edge);
  settings.fields[SettingField::Left] = "3";
  RecordingNotifier notifier;
  WorkBitmap cut;
  {
    WorkBitmap picture;
    ReadJpegFile(path, picture, Decoding{1});
    ASSERT_TRUE(CutAndFitPicture(std::move(picture), cut, settings, notifier));
  }
  SaveBitmapFile(cut, folder_ / "whole.bmp");
  for (bool decodingThread : {false, true}) {
    const DecodePolicy threeBands = Decoding{3};
    const std::string target = folder_ / "streamed.bmp";
    const std::unique_ptr<ResultFile> result =
        StreamResult(path, target, MakeBmpRowWriter, settings, {decodingThread, 4},
                     [&](const std::string& source) { return OpenJpegRowSource(source, threeBands); });
    ASSERT_NE(result, nullptr);
    result->MoveIntoPlace();
    EXPECT_EQ(ReadBytes(target), ReadBytes(folder_ / "whole.bmp"));
  }
}

// A damaged file fails as it fails one decoder, wherever the damage lies:
// above every band edge, in a lower band, or in the last rows. (Every read
// that ends halfway ends at the file's premature end, so all bands that fail
// fail with the same message; a lower band that fails sooner in time still
// waits for the bands above it, as one decoder would have met their damage first.)
TEST_F(JpegParallelDecodeTest, ADamagedFileFailsOrReadsAsOneDecoderDoes) {
  for (const char* name : {"4:2:0", "4:2:0 restarts", "YCCK restarts"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> whole = EncodeBandFixture(Fixture(name));
    auto expectSameAsOneBand = [&](const std::vector<std::uint8_t>& bytes) {
      const std::string path = Write(bytes);
      const Decoded oneBand = WholeRead(path, 1);
      for (int bands : {2, 4}) {
        EXPECT_TRUE(WholeRead(path, bands) == oneBand);
        EXPECT_EQ(RowSourceRead(path, bands).error, oneBand.error);
      }
      return oneBand;
    };
    for (const Damage& damage : DamagedCopies(whole, {0.2, 0.5, 0.8, 0.97})) {
      SCOPED_TRACE(damage.label);
      const Decoded oneBand = expectSameAsOneBand(damage.bytes);
      if (damage.truncated) {
        EXPECT_NE(oneBand.error, "");
      }
    }
  }
}

// The stages, on two threads or on the caller's alone, with and without bands
// beside them, make the one decoder's picture; files that cannot be staged
// (progressive, arithmetic-coded) are read as ever.
TEST_F(JpegParallelDecodeTest, StagedDecodeIsTheOneDecoderDecodeToTheByte) {
  for (const BandFixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string path = Write(EncodeBandFixture(fixture));
    const Decoded oneDecoder = WholeRead(path, 1);
    ASSERT_TRUE(oneDecoder.error.empty()) << oneDecoder.error;
    for (JpegStageUse stages : kStaged) {
      SCOPED_TRACE(stages == JpegStageUse::Always ? "two threads" : "one thread");
      EXPECT_TRUE(WholeRead(path, Decoding{1, 0, stages}) == oneDecoder);
      EXPECT_TRUE(RowSourceRead(path, Decoding{1, 0, stages}) == oneDecoder);
      EXPECT_TRUE(WholeRead(path, Decoding{3, 0, stages}) == oneDecoder) << "with bands";
      EXPECT_TRUE(RowSourceRead(path, Decoding{2, 0, stages}) == oneDecoder) << "with bands";
    }
  }
}

// A damaged file gives the one decoder's error after the one decoder's rows,
// though its entropy decoding runs ahead on a thread of its own.
TEST_F(JpegParallelDecodeTest, AStagedDamagedFileFailsWhereOneDecoderFails) {
  for (const char* name : {"4:2:0 tall", "4:2:0 restarts", "greyscale", "YCCK restarts"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> whole = EncodeBandFixture(Fixture(name));
    auto expectSameAsOneDecoder = [&](const std::vector<std::uint8_t>& bytes) {
      const std::string path = Write(bytes);
      const Decoded oneDecoder = RowSourceRead(path, 1);
      for (JpegStageUse stages : kStaged) {
        EXPECT_TRUE(RowSourceRead(path, Decoding{1, 0, stages}) == oneDecoder);
        EXPECT_TRUE(WholeRead(path, Decoding{1, 0, stages}) == WholeRead(path, 1));
      }
      return oneDecoder;
    };
    for (const Damage& damage : DamagedCopies(whole, {0.2, 0.5, 0.97})) {
      SCOPED_TRACE(damage.label);
      const Decoded oneDecoder = expectSameAsOneDecoder(damage.bytes);
      if (damage.truncated) {
        EXPECT_NE(oneDecoder.error, "");
      }
    }
  }
}

// A cut that ends above the picture's bottom leaves the entropy decoder
// waiting for room in its ring; it stops when the read is abandoned.
TEST_F(JpegParallelDecodeTest, AStagedReadAbandonedHalfwayStops) {
  const std::string path = Write(EncodeBandFixture(Fixture("4:2:0 tall")));
  const Decoded oneDecoder = WholeRead(path, 1);
  for (JpegStageUse stages : kStaged) {
    const std::unique_ptr<RowSource> source = OpenJpegRowSource(path, Decoding{1, 0, stages});
    std::vector<std::uint8_t> row(source->RowBufferBytes());
    for (int y = 0; y < 100; ++y) source->ReadRow(row.data());
    const std::size_t rowBytes = std::size_t(source->Width()) * 3;
    EXPECT_TRUE(std::equal(row.begin(), row.begin() + std::ptrdiff_t(rowBytes),
                           oneDecoder.rows.begin() + std::ptrdiff_t(rowBytes * 99)));
  }
}

// A file replaced after its open by a rename over its name (as a sync client,
// a camera import or a re-export does), or moved away, is still the file that
// was opened, however it is decoded. One rewritten in place under the open
// file shows the further decoders another header than the first decoder
// read: they are not used, and the read is one decoder's.
TEST_F(JpegParallelDecodeTest, AFileReplacedAfterItsOpenReadsAsTheFileOpened) {
  const BandFixture& first = Fixture("4:2:0 odd");
  const std::vector<std::uint8_t> original = EncodeBandFixture(first);
  BandFixture wider = first;
  wider.width += 64;
  BandFixture otherSampling = first;
  otherSampling.hSampling = otherSampling.vSampling = 1;
  struct Replacement {
    const char* label;
    std::vector<std::uint8_t> bytes;
  };
  const Replacement replacements[] = {
      {"other quality", EncodeBandFixture(first, 40)},
      {"shorter", {original.begin(), original.begin() + std::ptrdiff_t(original.size() * 3 / 5)}},
      {"other sampling", EncodeBandFixture(otherSampling)},
      {"wider", EncodeBandFixture(wider)},
  };
  const Decoding ways[] = {{1, 0, JpegStageUse::Always},
                           {1, 0, JpegStageUse::AlwaysOnOneThread},
                           {3, 0, JpegStageUse::Never},
                           {3, 0, JpegStageUse::Always}};
  const std::string path = Write(original);
  const Decoded opened = WholeRead(path, 1);
  ASSERT_TRUE(opened.error.empty()) << opened.error;
  const std::string aside = path + ".replacement";
  enum class How { RenamedOver, MovedAway, RewrittenInPlace };
  for (const Replacement& replacement : replacements) {
    SCOPED_TRACE(replacement.label);
    for (How how : {How::RenamedOver, How::MovedAway, How::RewrittenInPlace}) {
      SCOPED_TRACE(int(how));
      const bool sameHeader = replacement.label == std::string("shorter");
      if (how == How::RewrittenInPlace && sameHeader) continue;  // no other header to see
      // Windows refuses to rename an open file or over it: the file then stays
      // as it was opened, which reads the same.
      auto replace = [&] {
        if (how == How::RewrittenInPlace) return WriteBytes(path, replacement.bytes);
        WriteBytes(aside, replacement.bytes);
        std::error_code refused;
        if (how == How::RenamedOver) std::filesystem::rename(aside, path, refused);
        if (how == How::MovedAway) std::filesystem::rename(path, aside, refused);
      };
      auto replaceAtTheStart = [&](int row) {
        if (row == 0) replace();
      };
      WriteBytes(path, original);
      const Decoded oneDecoder = WholeRead(path, Decoding{1}, replace);
      WriteBytes(path, original);
      const Decoded oneDecoderRows = RowSourceRead(path, 1, 0, replaceAtTheStart);
      if (how != How::RewrittenInPlace) {
        EXPECT_TRUE(oneDecoder == opened);
        EXPECT_TRUE(oneDecoderRows == opened);
      }
      for (const Decoding& way : ways) {
        SCOPED_TRACE(std::to_string(way.bands) + " bands, stages " + std::to_string(int(way.stages)));
        WriteBytes(path, original);
        EXPECT_TRUE(WholeRead(path, way, replace) == oneDecoder);
        WriteBytes(path, original);
        EXPECT_TRUE(RowSourceRead(path, way, replaceAtTheStart) == oneDecoderRows);
      }
    }
  }
}

bool StartsInStages(const std::string& path, const DecodePolicy& policy) {
  OpenedJpeg jpeg = OpenJpeg(path, policy);
  jpeg.StartDecoding();
  return jpeg.stages != nullptr;
}

// Staging is checked once, on a picture of its own, and then used.
TEST_F(JpegParallelDecodeTest, StagingIsCheckedOnceAndThenUsed) {
  const std::string path = Write(EncodeBandFixture(Fixture("4:2:0 tall")));
  for (JpegStageUse stages : kStaged) EXPECT_TRUE(StartsInStages(path, Decoding{1, 0, stages}));
  EXPECT_TRUE(StagingSoundInThisProcess());
}

// The pixel decoder's input ends with the scan, so the library's finishing
// calls return once the rows are read.
TEST_F(JpegParallelDecodeTest, AStagedDecodeFinishes) {
  const std::string path = Write(EncodeBandFixture(Fixture("4:2:0 tall")));
  for (JpegStageUse stages : kStaged) {
    OpenedJpeg jpeg = OpenJpeg(path, Decoding{1, 0, stages});
    jpeg.StartDecoding();
    ASSERT_NE(jpeg.stages, nullptr);
    std::vector<std::uint8_t> row(std::size_t(jpeg.plan.width) * 4);
    while (jpeg.NextRow() < jpeg.plan.height) jpeg.ReadRows(RowTarget{row.data(), 0}, 1);
    jpeg_decompress_struct& pixels = jpeg.decoder->Info();
    if (setjmp(jpeg.decoder->Trap().jump)) FAIL() << "the library raised an error";
    EXPECT_TRUE(jpeg_finish_output(&pixels));
    EXPECT_TRUE(jpeg_finish_decompress(&pixels));
  }
}

// A library that asks for its coefficients otherwise (another order, another
// size, a sample array as for a lossless frame, a row out of turn halfway)
// is met by the built-in check, or by the file's own start, or halfway
// through the file: each time the read is the one decoder's picture, and
// staging is off for the rest of the run, and for that run only.
TEST_F(JpegParallelDecodeTest, ALibraryThatAsksOtherwiseCostsStagingNeverThePicture) {
  const std::string path = Write(EncodeBandFixture(Fixture("4:2:0 tall")));
  const Decoded oneDecoder = WholeRead(path, 1);
  for (JpegRequestDistortion distortion :
       {JpegRequestDistortion::ComponentsSwapped, JpegRequestDistortion::OneBlockWider,
        JpegRequestDistortion::SampleArray, JpegRequestDistortion::RowSkippedHalfway}) {
    SCOPED_TRACE(int(distortion));
    EXPECT_FALSE(StagingPassesSelfCheck(distortion));
    for (JpegStageUse stages : kStaged) {
      DecodePolicy run = Decoding{1, 0, stages};
      run.requests = distortion;
      EXPECT_TRUE(RowSourceRead(path, run) == oneDecoder);
      EXPECT_TRUE(run.stagingFaults->Met());
      EXPECT_FALSE(StartsInStages(path, run));
      EXPECT_TRUE(WholeRead(path, run) == oneDecoder);
      EXPECT_TRUE(StartsInStages(path, Decoding{1, 0, stages}));
    }
  }
  EXPECT_TRUE(StagingPassesSelfCheck());
}

// Only a sequential Huffman-coded frame of 8-bit samples is staged: not a
// lossless one, which some libraries would decode through the same calls to
// a flat grey, nor any other.
TEST_F(JpegParallelDecodeTest, OnlySequentialHuffmanFramesOfEightBitsAreStaged) {
  const std::vector<std::uint8_t> baseline = EncodeBandFixture(Fixture("4:2:0"));
  std::size_t frame = 2;
  while (frame + 4 < baseline.size() && !(baseline[frame] == 0xFF && baseline[frame + 1] == 0xC0)) ++frame;
  ASSERT_LT(frame + 4, baseline.size());
  struct Frame {
    int marker;
    int precision;
    bool staged;
  };
  const Frame frames[] = {{0xC0, 8, true},   {0xC1, 8, true},   {0xC1, 12, false}, {0xC2, 8, false},
                          {0xC3, 8, false},  {0xC5, 8, false},  {0xC9, 8, false},  {0xCB, 8, false}};
  for (const Frame& kind : frames) {
    SCOPED_TRACE(kind.marker);
    std::vector<std::uint8_t> bytes = baseline;
    bytes[frame + 1] = std::uint8_t(kind.marker);
    bytes[frame + 4] = std::uint8_t(kind.precision);
    EXPECT_EQ(IsStageableFrame(bytes), kind.staged);
  }
  EXPECT_FALSE(IsStageableFrame({baseline.begin(), baseline.begin() + std::ptrdiff_t(frame + 3)}));
  EXPECT_FALSE(IsStageableFrame({}));

  // An extended sequential frame reads as the baseline one, in stages too.
  std::vector<std::uint8_t> extended = baseline;
  extended[frame + 1] = 0xC1;
  const std::string path = Write(extended);
  EXPECT_TRUE(StartsInStages(path, Decoding{1, 0, JpegStageUse::Always}));
  EXPECT_TRUE(WholeRead(path, Decoding{1, 0, JpegStageUse::Always}) == WholeRead(path, 1));
}

// The stages' ring and decoders and each band's decoder and rows are taken
// from the read's budget: a read that has room left for no more than the
// header's copy gets neither, and is read by its one decoder, to the same picture.
TEST_F(JpegParallelDecodeTest, WithoutRoomInTheReadBudgetOneDecoderReadsThePicture) {
  const std::string path = Write(EncodeBandFixture(Fixture("4:2:0 tall")));
  const Decoded oneDecoder = WholeRead(path, 1);
  for (bool room : {true, false}) {
    SCOPED_TRACE(room ? "room" : "no room");
    for (JpegStageUse stages : kStaged) {
      auto open = [&] {
        OpenedJpeg jpeg = OpenJpeg(path, Decoding{3, 0, stages});
        if (!room) {
          jpeg.need.decoderBytes =
              ReadBudgetBytes() - jpeg.need.pictureBytes - std::int64_t(jpeg.scanDataOffset);
        }
        return jpeg;
      };
      OpenedJpeg jpeg = open();
      jpeg.StartDecoding();
      EXPECT_EQ(jpeg.stages != nullptr, room);
      const JpegBands bands(jpeg, RowTarget{});
      EXPECT_EQ(bands.TopBandEnd() < jpeg.plan.height, room);
      WorkBitmap picture;
      ReadJpegFile(open(), picture);
      const std::size_t rowBytes = std::size_t(picture.Width()) * std::size_t(picture.BytesPerPixel());
      std::vector<std::uint8_t> rows;
      for (int y = 0; y < picture.Height(); ++y) {
        rows.insert(rows.end(), picture.ScanLine(y), picture.ScanLine(y) + rowBytes);
      }
      EXPECT_TRUE(rows == oneDecoder.rows);
    }
  }
}

// The damage a staged or banded read notes is the file's, as one decoder
// notes it: never the stand-in scan the pixel decoder is given.
TEST_F(JpegParallelDecodeTest, DamageNotedIsTheFilesWhateverDecodesIt) {
  const std::vector<std::uint8_t> whole = EncodeBandFixture(Fixture("4:2:0 restarts"));
  std::vector<Damage> files = DamagedCopies(whole, {0.5});
  files.push_back({"whole", whole});
  for (const Damage& file : files) {
    SCOPED_TRACE(file.label);
    const std::string path = Write(file.bytes);
    auto notes = [&](const Decoding& decoding) {
      const ReadDamage damage;
      WholeRead(path, decoding);
      return damage.Notes();
    };
    const std::vector<std::string> oneDecoder = notes(Decoding{1});
    if (file.label == "whole") {
      EXPECT_TRUE(oneDecoder.empty());
    }
    for (JpegStageUse stages : kStaged) EXPECT_EQ(notes(Decoding{1, 0, stages}), oneDecoder);
    EXPECT_EQ(notes(Decoding{3, 0, JpegStageUse::Always}), oneDecoder);
  }
}

// Pictures of few rows of MCUs, narrow ones and small ones cost more in
// stages than they save.
TEST(JpegStagingCost, OnlyPicturesThatPayAreStagedWhenIdle) {
  const DecodePolicy whenIdle = Decoding{1, 0, JpegStageUse::WhenIdle};
  struct Picture {
    int width;
    int height;
    bool staged;
  };
  const Picture pictures[] = {
      {65500, 24, false}, {24, 65500, false}, {1000, 1000, false}, {6000, 4000, true}, {2048, 512, true}};
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
    JpegPlan plan;
    plan.stageable = true;
    plan.width = picture.width;
    plan.height = picture.height;
    plan.imcuRows = 16;
    plan.imcuRowsInPicture = (picture.height + 15) / 16;
    EXPECT_EQ(WorthDecodingInStages(plan, whenIdle), picture.staged && ProcessorCount() >= 2);
  }
}

}  // namespace
}  // namespace crovanta::testing
