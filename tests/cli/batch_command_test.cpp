// crovanta-batch end to end, in-process: files in a temporary folder, the
// lines on standard error and the exit status.
#include "cli/batch_command.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "common/temp_folder.h"
#include "imaging/formats/bmp_file.h"
#include "imaging/formats/jpeg_file.h"
#include "imaging/formats/png_file.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

// Calls RunBatchCommand on generated pictures and compares its status, its messages and the files
// it leaves with exact expectations. Run empties both string streams first, so out and err hold
// the text of the last run alone, while the temporary folder is shared by all runs of a test and
// keeps earlier results. Photo encodes each pixel's position in its colours, so that a cut can be
// read off a result. JobsTest extends the fixture: it takes a snapshot of the whole folder after a
// run with one job and holds runs with more jobs against it.
class BatchCommandTest : public ::testing::Test {
 protected:
  // Covers the two usual cases: true stands for a terminal that can erase a line, false for a
  // file. TerminalWithoutErase can only be asked for through the other overload.
  int Run(const std::vector<std::string>& arguments, bool terminal = false) {
    return Run(arguments, terminal ? ErrorStream::Terminal : ErrorStream::File);
  }
  int Run(const std::vector<std::string>& arguments, ErrorStream errKind) {
    out.str("");
    err.str("");
    return RunBatchCommand(arguments, out, err, errKind);
  }

  // An 800 x 600 BMP whose pixel (x, y) holds blue x % 256, green y % 256, red 7.
  std::string Photo(const std::string& name) {
    WorkBitmap picture;
    picture.Reset(800, 600, PixelFormat::Bgr24, InitialPixels::White);
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        std::uint8_t* p = picture.ScanLine(y) + x * 3;
        // The cast keeps the low eight bits, so column 300 stores 44 and a pixel tells its column
        // only up to a multiple of 256.
        p[0] = std::uint8_t(x);
        p[1] = std::uint8_t(y);
        p[2] = 7;
      }
    }
    SaveBitmapFile(picture, folder / name);
    return folder / name;
  }

  testing::TempFolder folder;
  std::ostringstream out;
  std::ostringstream err;
};

// The cuts leave 800 - 30 - 40 = 730 columns and 600 - 10 - 20 = 570 rows. Only the width is
// given, so the height must follow from the ratio after the cut, not from the original 800 to 600,
// which would give 240.
TEST_F(BatchCommandTest, CutsAndFitsThePhotoIntoNewFiles) {
  const std::string photo = Photo("photo.bmp");
  EXPECT_EQ(Run({"--left", "30", "--right", "40", "--top", "10", "--bottom", "20", "--width",
                 "320", photo}),
            0);
  EXPECT_EQ(err.str(), "");
  WorkBitmap result;
  ReadBmpFile(folder / "new files/photo.bmp", result);
  EXPECT_EQ(result.Width(), 320);
  EXPECT_EQ(result.Height(), 250);  // 320 / (730 / 570) = 249.86
  // The top-left pixel is the source's pixel at column 30, row 10.
  EXPECT_EQ(result.ScanLine(0)[0], 30);
  EXPECT_EQ(result.ScanLine(0)[1], 10);
  EXPECT_EQ(result.ScanLine(0)[2], 7);
}

TEST_F(BatchCommandTest, EveryFileNotWrittenIsNamedAndMakesTheStatusOne) {
  const std::string photo = Photo("photo.bmp");
  testing::WriteBytes(folder / "scan.tif", {1});
  // The option stands between the files but applies to the photo after it as well as to the whole
  // run. 600 is exactly the photo's height, so no row would be left. The three messages must come
  // in the order of the arguments.
  EXPECT_EQ(Run({folder / "scan.tif", folder / "gone.bmp", "--top", "600", photo}), 1);
  EXPECT_EQ(err.str(),
            folder / "scan.tif" + ": File type not supported: \"" + folder / "scan.tif" + "\"\n" +
                folder / "gone.bmp" + ": not an existing file; skipped\n" + photo +
                ": The edge cutting values are greater than the size of the image. Cannot "
                "continue...\n");
}

TEST_F(BatchCommandTest, DamagedFileStopsTheRunWithItsError) {
  const std::string before = Photo("before.bmp");
  // The extension and the two signature bytes are right, so it is the reader that has to reject
  // the file, not the check of the file type that scan.tif meets elsewhere.
  testing::WriteBytes(folder / "bad.bmp", {'B', 'M', 1});
  const std::string after = Photo("after.bmp");
  EXPECT_EQ(Run({before, folder / "bad.bmp", after}), 1);
  EXPECT_EQ(err.str(), folder / "bad.bmp" + ": Bitmap image is not valid\n");
  EXPECT_TRUE(fs::exists(folder.Path() / "new files/before.bmp"));
  EXPECT_FALSE(fs::exists(folder.Path() / "new files/after.bmp"));
}

TEST_F(BatchCommandTest, OutDirIsCreatedOneLevelDeep) {
  const std::string photo = Photo("photo.bmp");
  EXPECT_EQ(Run({"--out-dir", folder / "results", "--format", "bmp", photo}), 0);
  EXPECT_TRUE(fs::exists(folder.Path() / "results/photo.bmp"));
  EXPECT_FALSE(fs::exists(folder.Path() / "new files"));

  // Here the parent of the output folder is absent too. It is not created, so the photo cannot be
  // written and the status becomes 1.
  EXPECT_EQ(Run({"--out-dir", folder / "missing/results", photo}), 1);
  EXPECT_NE(err.str().find("Cannot create file"), std::string::npos) << err.str();
}

TEST_F(BatchCommandTest, ProgressAndSummaryOnATerminalOrWhenVerbose) {
  const std::string photo = Photo("photo.bmp");
  const std::string summary = "crovanta-batch: 1 written, 1 failed, 1 skipped in ";
  testing::WriteBytes(folder / "scan.tif", {1});
  const std::vector<std::string> files = {photo, folder / "scan.tif", folder / "gone.bmp"};
  // The last line, after the last progress line was cleared.
  auto lastLine = [&] {
    // The text ends with a line break, so the search starts just before it: for "a", break, "b",
    // break it starts at index 2, finds the break at 1 and returns the "b" line. Without an
    // earlier break npos + 1 wraps to 0 and the whole text is returned.
    const std::string text = err.str();
    return text.substr(text.rfind('\n', text.size() - 2) + 1);
  };
  Run(files, /*terminal=*/true);
  // With position 0, rfind can match only at the start, which makes it a starts-with test. The
  // photo gives no message, so its progress line is erased and the second one drawn straight after
  // it.
  EXPECT_EQ(err.str().rfind("[1/3] " + photo + "\r\x1b[K[2/3] ", 0), 0u) << err.str();
  EXPECT_EQ(lastLine().rfind(summary, 0), 0u) << err.str();
  Run(files, /*terminal=*/false);
  EXPECT_EQ(err.str().find(summary), std::string::npos) << err.str();
  std::vector<std::string> verbose = files;
  verbose.insert(verbose.begin(), "--verbose");
  Run(verbose, /*terminal=*/false);
  EXPECT_EQ(lastLine().rfind(summary, 0), 0u) << err.str();
  EXPECT_EQ(err.str().find('\r'), std::string::npos) << err.str();
  // A terminal that cannot erase a line gets the summary but no progress line.
  Run(files, ErrorStream::TerminalWithoutErase);
  EXPECT_EQ(lastLine().rfind(summary, 0), 0u) << err.str();
  EXPECT_EQ(err.str().find('\r'), std::string::npos) << err.str();
}

// The terminal's type matters only if the stream is a terminal at all. An empty or null type
// counts like "dumb", since nothing then says that erasing works.
TEST(ErrorStreamKind, ProgressOnlyWhereTheTerminalCanEraseIt) {
  EXPECT_EQ(ErrorStreamKind(false, "xterm"), ErrorStream::File);
  EXPECT_EQ(ErrorStreamKind(true, "xterm-256color"), ErrorStream::Terminal);
  EXPECT_EQ(ErrorStreamKind(true, "dumb"), ErrorStream::TerminalWithoutErase);
  EXPECT_EQ(ErrorStreamKind(true, ""), ErrorStream::TerminalWithoutErase);
  EXPECT_EQ(ErrorStreamKind(true, nullptr), ErrorStream::TerminalWithoutErase);
}

// A JPEG whose data stops short is written as far as it decodes, grey below,
// and the user is told: a line for the file and a count in the summary. One
// cut off without even its end marker stays an error.
TEST_F(BatchCommandTest, AJpegWhoseDataEndsEarlyIsWrittenWithAWarningAndCounted) {
  WorkBitmap picture;
  ReadBmpFile(Photo("photo.bmp"), picture);
  SaveJpegFile(picture, folder / "whole.jpg");
  std::ifstream file(folder / "whole.jpg", std::ios::binary);
  const std::vector<std::uint8_t> whole{std::istreambuf_iterator<char>(file), {}};
  const std::vector<std::uint8_t> endMarker = {0xFF, 0xD9};
  // A camera file cut off halfway and closed; the same file's header alone.
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() / 2));
  cut.insert(cut.end(), endMarker.begin(), endMarker.end());
  // Starts behind the two bytes of the start marker and looks for FF DA, the marker that opens the
  // scan header.
  std::size_t scan = 2;
  while (!(whole[scan] == 0xFF && whole[scan + 1] == 0xDA)) ++scan;
  // The big-endian length after the marker counts its own two bytes but not the marker. With a
  // length of 00 0C the compressed data starts at scan + 2 + 12, so headerOnly keeps the complete
  // scan header and no picture data.
  const std::size_t scanData = scan + 2 + std::size_t(whole[scan + 2] << 8 | whole[scan + 3]);
  std::vector<std::uint8_t> headerOnly(whole.begin(), whole.begin() + long(scanData));
  headerOnly.insert(headerOnly.end(), endMarker.begin(), endMarker.end());
  testing::WriteBytes(folder / "cut.jpg", cut);
  testing::WriteBytes(folder / "header-only.jpg", headerOnly);
  // The same half as in cut.jpg, but without an end marker: that alone turns the warning into an
  // error below.
  testing::WriteBytes(folder / "unclosed.jpg", {whole.begin(), whole.begin() + long(whole.size() / 2)});
  // The number is taken from libjpeg's own header, so the expected text follows the library the
  // test is built with.
  const std::string endsEarly =
      ": decoded with damage: its data ends early, the rest of the picture is grey (JPEG warning #" +
      std::to_string(JWRN_HIT_MARKER) + ")\n";

  // With three jobs all three files can be in work together, yet the warnings must keep the order
  // of the arguments.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(Run({"-v", "--jobs", jobs, folder / "whole.jpg", folder / "cut.jpg",
                   folder / "header-only.jpg"}),
              0);
    const std::string text = err.str();
    EXPECT_EQ(text.find(folder / "whole.jpg"), std::string::npos) << text;
    // Only the start is compared, because the elapsed time after "in " differs from run to run.
    EXPECT_EQ(text.rfind(folder / "cut.jpg" + endsEarly + folder / "header-only.jpg" + endsEarly +
                             "crovanta-batch: 3 written, 0 failed, 0 skipped in ", 0),
              0u)
        << text;
    EXPECT_NE(text.find(" s; decoded with damage: 2\n"), std::string::npos) << text;
    // The size stands in the JPEG header, so even the file without picture data must give a full
    // 800 x 600 result.
    for (const char* name : {"cut.jpg", "header-only.jpg"}) {
      WorkBitmap result;
      ReadJpegFile(folder / (std::string("new files/") + name), result);
      EXPECT_EQ(result.Width(), 800);
      EXPECT_EQ(result.Height(), 600);
    }
  }
  EXPECT_EQ(Run({folder / "unclosed.jpg"}), 1);
  EXPECT_EQ(err.str(), folder / "unclosed.jpg" + ": JPEG error #" + std::to_string(JWRN_JPEG_EOF) + "\n");
}

// Several files at once must look exactly like one file after another: the
// same lines in the same order, the same results, the same exit status, and
// after a stop no result (nor folder) of a later file.
class JobsTest : public BatchCommandTest {
 protected:
  struct Outcome {
    int status;
    std::string err;
    std::map<std::string, std::vector<std::uint8_t>> files;  // everything under the folder
  };

  // Runs the sources, records everything under the folder and then deletes the results, so that
  // the next run starts from the same files. Without the deletion, a result left by an earlier run
  // could hide that a later run failed to write it.
  Outcome RunWithJobs(const std::vector<std::string>& options, const std::string& jobs) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--jobs", jobs, "--width=300"});
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    // Braced initialisers are evaluated from left to right, so Run has finished before err is
    // read. The same arguments in parentheses would have no such order.
    Outcome outcome{Run(arguments), err.str(), {}};
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
      const std::string relative = fs::relative(entry.path(), folder.Path()).generic_string();
      // A folder is recorded with no bytes. That way a folder created without a result in it also
      // makes two outcomes differ.
      outcome.files[relative] = entry.is_regular_file() ? testing::ReadBytes(entry.path().string())
                                                        : std::vector<std::uint8_t>{};
    }
    fs::remove_all(folder.Path() / "src/new files");
    fs::remove_all(folder.Path() / "src/later/new files");
    return outcome;
  }

  // Fills sources with eight paths in either case: b.bmp takes the third place when there is no
  // damaged file. The unsupported scan.tif and the missing file are there both times, so the
  // status is 1 even without damage.
  void MakeSources(bool withDamage) {
    fs::create_directories(folder.Path() / "src/later");
    for (const char* name : {"src/a.bmp", "src/b.bmp", "src/c.bmp", "src/later/e.bmp"}) {
      sources.push_back(Photo(name));
    }
    WorkBitmap picture;
    ReadBmpFile(sources[0], picture);
    SavePngFile(picture, folder / "src/p.png");
    SaveJpegFile(picture, folder / "src/j.jpg");
    testing::WriteBytes(folder / "src/scan.tif", {1, 2});
    if (withDamage) testing::WriteBytes(folder / "src/bad.bmp", {'B', 'M', 1});
    // The damaged file third: files before it, after it, and in another folder after it.
    sources = {sources[0], folder / "src/p.png", withDamage ? folder / "src/bad.bmp" : sources[1],
               folder / "src/scan.tif", folder / "src/missing.bmp", folder / "src/j.jpg",
               sources[2], sources[3]};
  }

  std::vector<std::string> sources;
};

TEST_F(JobsTest, SeveralAtOnceLookLikeOneAfterAnother) {
  for (const bool withDamage : {false, true}) {
    // MakeSources appends its photos and then picks them by index 0 to 3, so entries from the
    // round before would shift them.
    sources.clear();
    MakeSources(withDamage);
    for (const bool keepGoing : {false, true}) {
      SCOPED_TRACE(std::string(withDamage ? "damaged" : "sound") + (keepGoing ? ", -k" : ""));
      const std::vector<std::string> options =
          keepGoing ? std::vector<std::string>{"-k"} : std::vector<std::string>{};
      const Outcome one = RunWithJobs(options, "1");
      for (const char* jobs : {"2", "5"}) {
        const Outcome many = RunWithJobs(options, jobs);
        EXPECT_EQ(many.status, one.status);
        // The texts can be compared whole because these runs are neither verbose nor on a
        // terminal, and so print no summary with a time in it.
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(many.files, one.files);
      }
      EXPECT_EQ(one.status, 1);
      const bool laterWritten = one.files.count("src/later/new files/e.bmp") > 0;
      // e.bmp comes after the damaged file, so it is written unless the run stops there: only
      // damage without -k leaves it out. Its folder must then be absent too.
      EXPECT_EQ(laterWritten, keepGoing || !withDamage);
      EXPECT_EQ(one.files.count("src/later/new files") > 0, laterWritten);
      EXPECT_EQ(one.files.count("src/new files/a.bmp"), 1u);
    }
  }
}

TEST_F(JobsTest, AResultReadByALaterFileIsInPlaceFirst) {
  const std::string photo = Photo("photo.bmp");
  // The second file is the first one's result, the third that one's.
  sources = {photo, folder / "new files/photo.bmp", folder / "new files/new files/photo.bmp"};
  // Three jobs could take up all three files at once, but the second and third do not exist until
  // the file before them is written. Starting them too early would report them as missing and give
  // status 1.
  const Outcome many = RunWithJobs({}, "3");
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(many.files.count("new files/new files/new files/photo.bmp"), 1u);
}

TEST_F(BatchCommandTest, UsageErrorsHelpAndVersion) {
  EXPECT_EQ(Run({"--top", "x", "a.bmp"}), 2);
  EXPECT_NE(err.str().find("crovanta-batch: --top needs"), std::string::npos);
  EXPECT_NE(err.str().find("--help"), std::string::npos);
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out.str().rfind("Usage: crovanta-batch", 0), 0u);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "crovanta-batch 1.0.0");
  // Text that cannot be written is an error, not a silent success.
  for (const char* option : {"--help", "--version"}) {
    // The bad bit makes every write to out fail. It outlasts a change of the stream's text, so
    // clear() has to reset it before the next option.
    out.setstate(std::ios::badbit);
    err.str("");
    EXPECT_EQ(RunBatchCommand({option}, out, err, false), 2) << option;
    EXPECT_EQ(err.str().rfind("crovanta-batch: cannot write to standard output", 0), 0u) << err.str();
    out.clear();
  }
}

}  // namespace
}  // namespace crovanta
