// --files-from and --null: a list gives the same run as its names typed on
// the command line where the option stands. Missing files make one line each
// on standard error, so those lines show which names were taken, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/file_lists.h"
#include "common/temp_folder.h"

namespace crovanta {
namespace {

using Args = std::vector<std::string>;

struct ListCase {
  const char* name;
  std::string list;      // what the list holds, on standard input or in a file
  bool onStandardInput;
  Args arguments;        // "LIST" stands for the list's file or "-"
  Args sameAsTyped;      // the names as they would be typed instead
};

std::string Skipped(const Args& names) {
  std::string lines;
  for (const std::string& name : names) lines += name + ": not an existing file; skipped\n";
  return lines;
}

// Runs in a fresh current folder: a missing file's output folder is made
// all the same, beside its relative name.
class ListRunTest : public ::testing::Test {
 protected:
  ListRunTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.Path());
  }
  ~ListRunTest() override { std::filesystem::current_path(previous_); }

  int Run(const Args& arguments, const std::string& standardInput) {
    std::istringstream in(standardInput);
    out.str("");
    err.str("");
    return RunBatchCommand(arguments, in, out, err, /*errIsTerminal=*/false);
  }

  testing::TempFolder folder;
  std::ostringstream out;
  std::ostringstream err;

 private:
  std::filesystem::path previous_;
};

class FileListTest : public ListRunTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FileListTest, GivesTheRunOfTheNamesTyped) {
  const ListCase& c = GetParam();
  const std::string listFile = folder / "list";
  testing::WriteBytes(listFile, std::vector<std::uint8_t>(c.list.begin(), c.list.end()));
  Args arguments = c.arguments;
  for (std::string& argument : arguments) {
    const std::size_t at = argument.find("LIST");
    if (at != std::string::npos) argument.replace(at, 4, c.onStandardInput ? "-" : listFile);
  }
  EXPECT_EQ(Run(arguments, c.onStandardInput ? c.list : ""), 1);
  EXPECT_EQ(err.str(), Skipped(c.sameAsTyped));
  const std::string viaList = err.str();
  Args typed = {"--"};
  typed.insert(typed.end(), c.sameAsTyped.begin(), c.sameAsTyped.end());
  EXPECT_EQ(Run(typed, ""), 1);
  EXPECT_EQ(err.str(), viaList);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListTest,
    ::testing::Values(
        ListCase{"Lines", "a.bmp\nb c.png\n", false, {"--files-from", "LIST"}, {"a.bmp", "b c.png"}},
        ListCase{"LastLineWithoutNewline", "a.bmp\nb.png", true, {"--files-from=LIST"},
                 {"a.bmp", "b.png"}},
        ListCase{"BlankLinesIgnored", "\n\na.bmp\n\n\nb.png\n\n", false, {"--files-from", "LIST"},
                 {"a.bmp", "b.png"}},
        ListCase{"NothingInterpreted", " *.bmp\n'q.png'\n\"d.gif\"\n-x.jpg\n", true,
                 {"--files-from", "LIST"}, {" *.bmp", "'q.png'", "\"d.gif\"", "-x.jpg"}},
        ListCase{"NulSeparated", "a b.bmp\0line\nbreak.png\0\0c.gif\0"s, true,
                 {"--null", "--files-from", "LIST"}, {"a b.bmp", "line\nbreak.png", "c.gif"}},
        ListCase{"NullAfterTheList", "a.bmp\0b.png"s, false, {"--files-from", "LIST", "--null"},
                 {"a.bmp", "b.png"}},
        ListCase{"InOrderWithTypedNames", "l1.bmp\nl2.png\n", false,
                 {"t1.bmp", "--files-from", "LIST", "t2.png", "--files-from", "LIST", "t3.gif"},
                 {"t1.bmp", "l1.bmp", "l2.png", "t2.png", "l1.bmp", "l2.png", "t3.gif"}}),
    [](const ::testing::TestParamInfo<ListCase>& test) { return std::string(test.param.name); });

TEST_F(ListRunTest, AListThatCannotBeReadIsAUsageError) {
  for (const std::string& list : {folder / "missing", folder.Path().string()}) {
    EXPECT_EQ(Run({"a.bmp", "--files-from", list}, ""), 2);
    EXPECT_EQ(err.str().rfind("crovanta-batch: cannot read the file list \"" + list + "\": ", 0), 0u)
        << err.str();
  }
  EXPECT_EQ(Run({"--files-from"}, ""), 2);
  EXPECT_EQ(Run({"--files-from", ""}, ""), 2);
}

TEST_F(ListRunTest, AnEmptyListIsNothingToDo) {
  EXPECT_EQ(Run({"--files-from", "-"}, "\n\n"), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(Run({}, ""), 2);  // neither a list nor a file
}

// A list that never ends: `count` bytes of one kind (as /dev/zero or a
// runaway program would give), counting how many were taken.
class EndlessBytes : public std::streambuf {
 public:
  EndlessBytes(char byte, std::size_t count) : block_(64 * 1024, byte), left_(count) {}
  std::size_t taken = 0;

 protected:
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    const std::size_t size = std::min(left_, block_.size());
    left_ -= size;
    taken += size;
    setg(block_.data(), block_.data(), block_.data() + size);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  std::vector<char> block_;
  std::size_t left_;
};

struct EndlessCase {
  const char* name;
  char byte;
  Args options;
  std::string reason;
};

class EndlessListTest : public ListRunTest, public ::testing::WithParamInterface<EndlessCase> {};

// Refused before the list costs more than one name's worth of memory, with
// nothing worked on.
TEST_P(EndlessListTest, IsRefusedEarlyAsAUsageError) {
  const EndlessCase& c = GetParam();
  EndlessBytes bytes(c.byte, std::size_t(256) << 20);
  std::istream in(&bytes);
  Args arguments = c.options;
  arguments.insert(arguments.end(), {"--files-from", "-"});
  err.str("");
  EXPECT_EQ(RunBatchCommand(arguments, in, out, err, false), 2);
  EXPECT_EQ(err.str(), "crovanta-batch: cannot read the file list \"-\": " + c.reason + "\n");
  EXPECT_LT(bytes.taken, std::size_t(1) << 20);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

const std::string kTooLong = "a name is longer than " + std::to_string(LongestListedName()) + " bytes";

INSTANTIATE_TEST_SUITE_P(
    Cases, EndlessListTest,
    ::testing::Values(EndlessCase{"OneEndlessLine", 'x', {}, kTooLong},
                      EndlessCase{"OneEndlessNameOfNulBytesAsLines", '\0', {}, kTooLong},
                      EndlessCase{"OneEndlessNulSeparatedName", 'x', {"--null"}, kTooLong},
                      EndlessCase{"EndlessEmptyNames", '\0', {"--null"},
                                  "more than 65536 empty names in a row"}),
    [](const ::testing::TestParamInfo<EndlessCase>& test) { return std::string(test.param.name); });

TEST_F(ListRunTest, ANameAsLongAsTheLimitIsTakenAndOneByteMoreIsNot) {
  const std::string longest(LongestListedName(), 'n');
  EXPECT_EQ(Run({"--files-from", "-"}, longest + "\n"), 1);  // taken, and no such file
  EXPECT_EQ(Run({"--files-from", "-"}, longest + "n\n"), 2);
  EXPECT_EQ(Run({"--null", "--files-from", "-"}, std::string(kMostEmptyNamesInARow, '\0') + "a.bmp"s), 1);
}

}  // namespace
}  // namespace crovanta
