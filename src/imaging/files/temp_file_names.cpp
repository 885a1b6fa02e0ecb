/*
 * Builds temporary file names and takes them apart again to find files whose process has ended.
 * RemoveStaleTempFiles passes FirstVisitOf once per folder path, lists the folder, reads each name
 * with OwnerOf and lets IsStale judge it. TempFileName and OwnerOf must agree on the form of a
 * name, or leftovers are no longer recognised.
 */
#include "imaging/files/temp_file_names.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "imaging/files/file_system.h"
#include "imaging/files/result_file_os.h"

namespace crovanta {
namespace {

constexpr std::string_view kPrefix = ".crovanta-";
constexpr std::string_view kSuffix = ".part";
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;

struct TempNameOwner {
  std::string machine;  // empty in a name of the earlier form
  long processId = 0;
};

// The parts point into text and are valid only as long as it is. Empty parts are kept: "12--3"
// gives "12", "" and "3", which OwnerOf then refuses.
std::vector<std::string_view> DashSeparated(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t dash; (dash = text.find('-')) != std::string_view::npos; text.remove_prefix(dash + 1)) {
    parts.push_back(text.substr(0, dash));
  }
  parts.push_back(text);
  return parts;
}

bool IsNumber(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsMachineTag(std::string_view text) {
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whose temporary file a name is; nothing when the name is none of ours.
std::optional<TempNameOwner> OwnerOf(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  // The lengths cannot exceed the name's: the prefix ends in a dash and the suffix has none, so
  // the two cannot overlap.
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  std::vector<std::string_view> parts = DashSeparated(name);
  TempNameOwner owner;
  // "00000000000000ff-4711-3" loses its tag here, and what remains has the earlier form "4711-3".
  if (parts.size() == 3 && IsMachineTag(parts[0])) {
    owner.machine = std::string(parts[0]);
    parts.erase(parts.begin());
  }
  if (parts.size() != 2 || !IsNumber(parts[0]) || !IsNumber(parts[1])) return std::nullopt;
  const auto [end, error] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), owner.processId);
  // Only digits get this far, so the conversion fails only on a number too large for long.
  if (error != std::errc() || owner.processId <= 0) return std::nullopt;
  return owner;
}

bool IsStale(const TempNameOwner& owner, const OpenFolder& folder, const std::string& name) {
  if (owner.machine.empty()) {
    const std::optional<std::int64_t> unchanged = SecondsUnchangedIn(folder, name);
    return unchanged && *unchanged > kDaySeconds && !ProcessRuns(owner.processId);
  }
  // The last test limits removal to regular files. If another process has since got the same id,
  // the file simply stays.
  return owner.machine == MachineTag() && owner.processId != CurrentProcessId() &&
         !ProcessRuns(owner.processId) && SecondsUnchangedIn(folder, name).has_value();
}

bool FirstVisitOf(const OpenFolder& folder) {
  static std::mutex mutex;
  static std::set<std::string> visited;
  const std::lock_guard lock(mutex);
  // Marked before the work is done, so a second thread returns at once instead of waiting. Two
  // spellings of one folder count as two visits.
  return visited.insert(folder.Path()).second;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).parent_path());
}

std::string FileNameOf(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).filename());
}

std::string TempFileName(long processId, unsigned long number) {
  return std::string(kPrefix) + MachineTag() + "-" + std::to_string(processId) + "-" +
         std::to_string(number) + std::string(kSuffix);
}

std::string NextTempFileName() {
  // One counter for all threads; fetch_add returns the value before the addition, so numbers start
  // at 0.
  static std::atomic<unsigned long> counter{0};
  return TempFileName(CurrentProcessId(), counter.fetch_add(1));
}

void RemoveStaleTempFiles(const OpenFolder& folder) {
  if (!FirstVisitOf(folder)) return;
  // Collected first, because removing entries during the listing could disturb it.
  std::vector<std::string> stale;
  ForEachNameIn(folder, [&](const std::string& name) {
    const std::optional<TempNameOwner> owner = OwnerOf(name);
    if (owner && IsStale(*owner, folder, name)) stale.push_back(name);
  });
  for (const std::string& name : stale) RemoveIn(folder, name);
}

}  // namespace crovanta
