// File-system paths and per-user folders. Paths use "/" throughout.
#pragma once

#include <string>
#include <string_view>

// The operating-system name shown in system information ("Linux64").
std::string GetPlatformOSName();

// Full path of the running executable.
std::string GetExecutablePath();

// $XDG_DATA_HOME/<appName>/ (default ~/.local/share/<appName>/), created with
// mode 0700 when missing; with a trailing "/". Creation failures are not
// raised here: whoever writes a file there gets the error.
std::string GetUserAppDataDir(const std::string& appName);

// The XDG documents folder when it exists, else $HOME; with a trailing "/".
std::string GetUserDocumentsDir();

std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
std::string ExtractFileName(std::string_view path);   // after the last "/"
std::string ExtractFilePath(std::string_view path);   // up to and including the last "/"
std::string ExtractFileDir(std::string_view path);    // up to the last "/", without it
std::string ExtractFileExt(std::string_view path);    // ".ext" of the file name, or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string JoinPath(std::string_view dir, std::string_view name);
std::string ExpandFileName(std::string_view path);    // absolute, without resolving links

bool FileExists(const std::string& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path, unsigned mode = 0755);
bool DeleteFile(const std::string& path);
// Copies src to dst, replacing dst; raises Exception on failure.
void CopyFileReplace(const std::string& src, const std::string& dst);
