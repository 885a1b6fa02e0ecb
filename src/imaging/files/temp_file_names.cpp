#include "imaging/files/temp_file_names.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

#include "imaging/files/file_system.h"
#include "imaging/files/result_file_os.h"

namespace crovanta {
namespace {

constexpr std::string_view kPrefix = ".crovanta-";
constexpr std::string_view kSuffix = ".part";

// The process id in a temporary file's name; 0 when the name is none of ours.
long OwnerOf(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return 0;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  long owner = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, owner);
  if (error != std::errc() || end != name.data() + dash) return 0;
  for (char c : name.substr(dash + 1)) {
    if (c < '0' || c > '9') return 0;
  }
  return owner;
}

bool FirstVisitOf(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> visited;
  const std::lock_guard lock(mutex);
  return visited.insert(folder).second;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).parent_path());
}

std::string NextTempFileName(const std::string& folder) {
  static std::atomic<unsigned long> counter{0};
  const std::string name = std::string(kPrefix) + std::to_string(CurrentProcessId()) + "-" +
                           std::to_string(counter.fetch_add(1)) + std::string(kSuffix);
  return Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(name));
}

void RemoveStaleTempFiles(const std::string& folder) {
  if (!FirstVisitOf(folder)) return;
  const long self = CurrentProcessId();
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : PathFromUtf8(folder), error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const long owner = OwnerOf(Utf8FromPath(entries->path().filename()));
    if (owner == 0 || owner == self || ProcessRuns(owner)) continue;
    std::error_code ignored;
    if (entries->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
      std::filesystem::remove(entries->path(), ignored);
    }
  }
}

}  // namespace crovanta
