// Folder entries on Windows: the hidden attribute (or a leading dot, as tools
// from elsewhere leave them) hides a name; a reparse point (a symbolic link, a
// junction, a mount point) leads elsewhere.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "imaging/files/folder_entries.h"

namespace crovanta {

FolderEntryFacts FactsOfFolderEntry(const std::filesystem::directory_entry& entry,
                                    std::string_view name) {
  FolderEntryFacts facts;
  facts.hidden = !name.empty() && name.front() == '.';
  const DWORD attributes = GetFileAttributesW(entry.path().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
  facts.hidden = facts.hidden || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  facts.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return facts;
}

}  // namespace crovanta
