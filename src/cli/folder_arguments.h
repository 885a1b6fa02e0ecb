#pragma once
// crovanta-batch --recursive: folders among the files stand for the picture
// files inside them and their subfolders, in the place the folder was named.
#include <ostream>

#include "cli/command_line.h"

namespace crovanta {

// Replaces every folder among the command line's files by its picture files
// (picture_folders.h); the folder of --out-dir is not entered, so results of
// earlier runs are never taken for sources. Each folder that cannot be read,
// and each named folder without pictures, gets a line on `err`. Returns
// whether every folder could be read.
bool ExpandFolders(CommandLine& commandLine, std::ostream& err);

}  // namespace crovanta
