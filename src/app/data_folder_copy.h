// Windows keeps a program's own folder read-only for its users. A data
// folder named by a bare name ("demo": a folder of the program's own
// folder, such as the installed demo data) is therefore used through a copy
// in the user's own folder, made on first use, so the station never writes
// into the program's folder.
#pragma once

#include <string>

// The data folder argument to use. For a bare name (no drive, no directory;
// an extension is dropped as the station drops it) whose folder exists in
// programDir: userFolder/name, copied there from programDir/name when it is
// not there yet (copied whole through a temporary folder, so a half copy is
// never used). Otherwise, or when the copy cannot be made, the argument as
// it was. Paths are UTF-8.
std::string UserCopyOfDataFolder(const std::string& programDir, const std::string& argument,
                                 const std::string& userFolder);

// The folder the station keeps the user's own files in: %LOCALAPPDATA%\Dornick
// Station on Windows (UTF-8), empty elsewhere or when unknown.
std::string UserStationFolder();
