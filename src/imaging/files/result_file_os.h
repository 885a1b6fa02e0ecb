#pragma once
// What writing a result safely takes from the operating system, without its
// types; one implementation per system (result_file_os_linux.cpp, _win.cpp).
#include <cstdio>
#include <string>

namespace crovanta {

long CurrentProcessId();
// Whether a process of that id runs now; true when the system cannot tell,
// so that a file of a process that may still be writing it is left alone.
bool ProcessRuns(long processId);

// A new file for writing in folder ("" for the current one) that has no name
// until NameNamelessFile gives it one, so an ended process leaves nothing
// behind; nullptr where the system or the folder's file system has none.
std::FILE* OpenNamelessFile(const std::string& folder);
// Gives a nameless file, flushed, the name path, which must not exist yet.
// 0, or the system's error number.
int NameNamelessFile(std::FILE* stream, const std::string& path);

}  // namespace crovanta
