#pragma once
// Names of temporary result files: ".crovanta-<process id>-<number>.part" in
// the result's own folder, so that anyone can tell whose file it is, and the
// next run can remove those of a process that ended without removing them.
#include <string>

namespace crovanta {

// The folder part of a result path, "" for the current folder.
std::string FolderOf(const std::string& path);

// A name in folder that this process has not handed out before.
std::string NextTempFileName(const std::string& folder);

// Removes the temporary files in folder whose process no longer runs; the
// first call for a folder does the work, later ones return at once.
void RemoveStaleTempFiles(const std::string& folder);

}  // namespace crovanta
