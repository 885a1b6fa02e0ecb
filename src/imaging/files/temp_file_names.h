#pragma once
// Names of temporary result files: ".crovanta-<machine>-<process id>-<number>.part"
// in the result's own folder, so that anyone can tell whose file it is, and a
// later run on the same machine can remove those of a process that ended
// without removing them. The machine tag (result_file_os.h) keeps a run from
// taking another machine's process, which shares the folder, for a dead one.
#include <string>

#include "imaging/files/open_folder.h"

namespace crovanta {

// The folder part of a result path, "" for the current folder.
std::string FolderOf(const std::string& path);
// The file-name part of a result path.
std::string FileNameOf(const std::string& path);

// A file name that this process has not handed out before.
std::string NextTempFileName();
// The name a process of this machine gives its numberth temporary file.
std::string TempFileName(long processId, unsigned long number);

// Removes the temporary files in folder that a process of this machine left
// when it ended; the first call for a folder does the work, later ones return
// at once. Names of the earlier form, without a machine, go only once nobody
// has written them for a day, since they could be any machine's.
void RemoveStaleTempFiles(const OpenFolder& folder);

}  // namespace crovanta
