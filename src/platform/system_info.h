#pragma once
// What the program reads about the machine it runs on: the temporary folder,
// the serial number of the volume that holds a path, the computer name, and the
// conversion between the system's narrow code page and UTF-16 text.
// Windows answers with its own calls; Linux with the nearest equivalents.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crovanta::platform {

// The user's temporary folder; nullopt when the system cannot name one.
std::optional<std::u16string> TempFolderPath();

// The serial number of the volume that holds `path`; nullopt when it cannot be read.
// Linux has no volume serial: there it is the file system's own identity
// (statvfs f_fsid, or the device number when the file system gives none),
// folded to 32 bits.
std::optional<std::uint32_t> VolumeSerialOf(const std::u16string& path);

// The computer's name as the system reports it; nullopt when it cannot be read.
// Windows reads it into a buffer of 15 characters, terminating zero included,
// so a name of 15 characters or more does not come through there.
std::optional<std::u16string> ComputerName();

// Bytes in the system's narrow code page (the ANSI code page on Windows, UTF-8
// on Linux) to UTF-16 and back. Bytes that do not decode become U+FFFD;
// characters the code page cannot hold become its replacement character.
std::u16string TextFromCodePage(std::string_view bytes);
std::string CodePageFromText(std::u16string_view text);

// The root of the volume that a Windows path lies on: its drive part ("C:" or
// the share part "\\server\share") followed by a backslash, or "\" alone (the
// current drive's root) when the path has neither.
std::u16string VolumeRootOf(std::u16string_view windowsPath);

}  // namespace crovanta::platform
