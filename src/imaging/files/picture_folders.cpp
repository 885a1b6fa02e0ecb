/*
 * Walks a folder tree with a stack of folders still to list and hands the pictures it finds to the
 * visitor's callbacks. A folder taken off the stack is listed completely, its entries sorted into
 * pictures and subfolders and both put in natural order, before its first picture is reported.
 * File system failures arrive as error codes, so an unreadable folder or file size does not end
 * the walk.
 */
#include "imaging/files/picture_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "imaging/files/file_system.h"
#include "imaging/files/folder_entries.h"
#include "imaging/files/paths.h"
#include "imaging/formats/file_kinds.h"

namespace crovanta {
namespace {

namespace fs = std::filesystem;

struct FolderContents {
  std::vector<std::string> pictures;    // names
  std::vector<std::string> subfolders;  // names
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char FoldedLetter(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares the digit runs that start at a[i] and b[j] by their value and moves
// past them; leading zeros do not count.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
  // A run of zeros alone comes back empty, so it counts as smaller than a run with any other
  // digit.
  auto run = [](std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == '0') ++at;
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return text.substr(start, at - start);
  };
  const std::string_view x = run(a, i);
  const std::string_view y = run(b, j);
  // With leading zeros gone, the longer run is the larger number, so no conversion is needed and
  // no length can overflow: 10 against 9 compares lengths 2 and 1 and gives 1. Runs of equal
  // length order as text.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
}

// Negative, zero or positive, like strcmp. Zero does not mean equal bytes: "IMG01" and "img1" give
// 0.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (const int order = CompareNumbers(a, i, b, j)) return order;
      continue;
    }
    // Compared as unsigned, so the bytes of non-ASCII letters sort after ASCII whether or not char
    // is signed.
    const unsigned char x = static_cast<unsigned char>(FoldedLetter(a[i++]));
    const unsigned char y = static_cast<unsigned char>(FoldedLetter(b[j++]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool IsResultFolderName(const std::string& name) {
  return FoldedForComparison(PathFromUtf8(name)) == FoldedForComparison(fs::path("new files"));
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && IsPathSeparator(folder.back())) return folder + name;
  return folder + SeparatorUsedIn(folder) + name;
}

// Sorts one entry into the contents: a picture file, a folder to enter, or neither.
void TakeEntry(const fs::directory_entry& entry, const std::string& folder,
               const PictureFolderVisitor& visitor, FolderContents& contents) {
  const std::string name = Utf8FromPath(entry.path().filename());
  const FolderEntryFacts facts = FactsOfFolderEntry(entry, name);
  if (facts.hidden) return;
  std::error_code error;
  // A link counts as what it leads to only when that is a file.
  const bool isFile = facts.link ? fs::is_regular_file(entry.path(), error)
                                 : entry.is_regular_file(error);
  if (isFile) {
    if (IsPictureFileName(name)) contents.pictures.push_back(name);
    return;
  }
  // A link that gets this far does not lead to a regular file, so it is dropped. The visitor is
  // asked last, only about folders that would otherwise be entered.
  if (facts.link || !entry.is_directory(error) || IsResultFolderName(name)) return;
  if (visitor.skipFolder && visitor.skipFolder(Joined(folder, name))) return;
  contents.subfolders.push_back(name);
}

FolderContents ListFolder(const std::string& folder, const PictureFolderVisitor& visitor) {
  FolderContents contents;
  std::error_code error;
  fs::directory_iterator entries(PathFromUtf8(folder), error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    TakeEntry(*entries, folder, visitor, contents);
  }
  // Entries read before the failure are kept, so their pictures and subfolders are still walked.
  if (error && visitor.unreadable) visitor.unreadable(folder, error.message());
  std::ranges::sort(contents.pictures, NaturalNameLess);
  std::ranges::sort(contents.subfolders, NaturalNameLess);
  return contents;
}

// A result of 0 means either an empty file or a size that could not be read.
std::uintmax_t SizeOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(PathFromUtf8(path), error);
  return error ? 0 : size;
}

}  // namespace

bool IsPictureFileName(std::string_view name) {
  const std::string kind = FileKind(name);
  return !kind.empty() && FileKindFor(kind) != nullptr;
}

bool NaturalNameLess(std::string_view a, std::string_view b) {
  // Without a dot, rfind gives npos, the largest value, so min yields the name's length: the whole
  // name is the stem and the extension is empty.
  const std::size_t aDot = std::min(a.rfind('.'), a.size());
  const std::size_t bDot = std::min(b.rfind('.'), b.size());
  // Compared whole, "photo 2.jpg" would come before "photo.jpg", because a space (32) sorts below
  // a dot (46).
  if (const int order = NaturalCompare(a.substr(0, aDot), b.substr(0, bDot))) return order < 0;
  if (const int order = NaturalCompare(a.substr(aDot), b.substr(bDot))) return order < 0;
  return a < b;
}

void WalkPictureFolder(const std::string& folder, const PictureFolderVisitor& visitor) {
  auto stopped = [&] { return visitor.stopped && visitor.stopped(); };
  // Folders still to list, the next on top; a stack instead of recursion, so
  // that no depth of nesting can exhaust the call stack.
  std::vector<std::string> pending{folder};
  while (!pending.empty() && !stopped()) {
    // Moved out before the pop, since the name is still needed after its stack slot is gone.
    const std::string current = std::move(pending.back());
    pending.pop_back();
    const FolderContents contents = ListFolder(current, visitor);
    for (const std::string& name : contents.pictures) {
      // Stopping here also leaves this folder's subfolders unvisited, as they are pushed only
      // after its pictures.
      if (stopped()) return;
      const std::string path = Joined(current, name);
      if (visitor.picture) visitor.picture(path, SizeOf(path));
    }
    // Pushed last to first, so the first subfolder is walked next.
    for (auto name = contents.subfolders.rbegin(); name != contents.subfolders.rend(); ++name) {
      pending.push_back(Joined(current, *name));
    }
  }
}

}  // namespace crovanta
