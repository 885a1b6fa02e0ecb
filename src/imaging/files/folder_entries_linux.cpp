// Folder entries on Linux: a leading dot hides a name; the type the folder
// listing already gave tells a link, without another call per entry.
#include "imaging/files/folder_entries.h"

namespace crovanta {

FolderEntryFacts FactsOfFolderEntry(const std::filesystem::directory_entry& entry,
                                    std::string_view name) {
  std::error_code error;
  FolderEntryFacts facts;
  facts.hidden = !name.empty() && name.front() == '.';
  facts.link = entry.is_symlink(error);
  return facts;
}

}  // namespace crovanta
