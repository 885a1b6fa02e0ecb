#pragma once
// The picture files inside a folder and its subfolders, as a user who drops a
// folder means them: every file of a kind the program reads, in the order a
// file manager shows them, without the results of earlier runs.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace crovanta {

struct PictureFolderVisitor {
  // Each picture file, with its size in bytes (0 when it cannot be told).
  std::function<void(const std::string& path, std::uintmax_t size)> picture;
  // Each folder that cannot be listed, with the system's reason; the walk goes on.
  std::function<void(const std::string& folder, const std::string& reason)> unreadable;
  // Folders not to enter besides "new files" and hidden ones (optional).
  std::function<bool(const std::string& folder)> skipFolder;
  // Polled between entries; true ends the walk early (optional).
  std::function<bool()> stopped;
};

// Walks `folder` depth first: in each folder its picture files in natural name
// order, then its subfolders in that order. Picture files are those whose
// extension (in any letter case) is in the table of file kinds. Folders named
// "new files" (where results land), hidden folders and files, and symbolic links
// to folders (or junctions) are passed over, so no link can lead the walk round
// in a loop; a link to a file counts as that file. `folder` itself is entered
// whatever its name, as the user chose it.
void WalkPictureFolder(const std::string& folder, const PictureFolderVisitor& visitor);

// Whether a file's name marks a picture of a kind the program reads.
bool IsPictureFileName(std::string_view name);

// The order of names in a file manager: the names without their extensions
// first ("photo.jpg" before "photo 2.jpg"), then the extensions; digit runs
// compare by their value ("img2" before "img10"), letters A-Z without regard to
// case; names equal in that order fall back to their bytes, so the order is total.
bool NaturalNameLess(std::string_view a, std::string_view b);

}  // namespace crovanta
