#pragma once
// What the system says of one entry of a folder beyond its type: whether the
// user's file manager hides it, and whether it leads elsewhere (a symbolic
// link, or on Windows a junction or any other reparse point).
#include <filesystem>
#include <string_view>

namespace crovanta {

struct FolderEntryFacts {
  bool hidden = false;
  bool link = false;
};

// `name` is the entry's own name, as its folder lists it.
FolderEntryFacts FactsOfFolderEntry(const std::filesystem::directory_entry& entry,
                                    std::string_view name);

}  // namespace crovanta
