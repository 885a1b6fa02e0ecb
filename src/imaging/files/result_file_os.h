#pragma once
// What writing a result safely takes from the operating system, without its
// types; one implementation per system (result_file_os_linux.cpp, _win.cpp).
// Every file is named relative to its folder held open (open_folder.h): names
// here are plain file names, never paths.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "imaging/files/open_folder.h"

namespace crovanta {

long CurrentProcessId();
// Whether a process of that id runs now on this machine; true when the system
// cannot tell, so that a file of a process that may still be writing it is
// left alone.
bool ProcessRuns(long processId);
// A short text that no other machine, boot or process-id space shares with
// this process: process ids mean something only where it is the same.
const std::string& MachineTag();

// The folder as a signal handler names it (result_file's names in flight);
// -1 where signals never remove files.
long DescriptorForSignals(const OpenFolder& folder);

// A new file for writing in folder that has no name until NameNamelessFile
// gives it one, so an ended process leaves nothing behind; nullptr where the
// system or the folder's file system has none, or where they are turned off.
std::FILE* OpenNamelessFile(const OpenFolder& folder);
// Gives a nameless file, flushed, the name, which must not exist yet.
// 0, or the system's error number (EINTR once the process is being ended by
// a signal: no name is made then).
int NameNamelessFile(std::FILE* stream, const OpenFolder& folder, const std::string& name);
// Turns nameless files off (or on again), so that tests can run the named
// temporary files that shared and Windows folders get.
void AllowNamelessFiles(bool allowed);

// Opens a file that does not exist yet in folder for binary writing; never
// opens, truncates or follows anything that is there. nullptr with errno set
// on failure (EEXIST when the name is taken, EINTR once the process is being
// ended by a signal).
std::FILE* CreateNewFileIn(const OpenFolder& folder, const std::string& name);
// Puts the file `from` in the place of `to` in one step, replacing a file of
// that name (a link of that name is replaced, never followed). 0, or the
// system's error number when it fails and nothing has changed.
int MoveReplacingIn(const OpenFolder& folder, const std::string& from, const std::string& to);
void RemoveIn(const OpenFolder& folder, const std::string& name);
// The identity of what the name is in folder, a link itself not followed.
std::optional<FileIdentity> IdentityIn(const OpenFolder& folder, const std::string& name);
// The identity of the folder itself.
std::optional<FileIdentity> IdentityOf(const OpenFolder& folder);

// Calls visit with the name of each entry of folder.
void ForEachNameIn(const OpenFolder& folder, const std::function<void(const std::string&)>& visit);
// How long ago a plain file in folder last changed, in seconds; nothing for
// anything else (a link, a folder, a name that is gone).
std::optional<std::int64_t> SecondsUnchangedIn(const OpenFolder& folder, const std::string& name);

}  // namespace crovanta
