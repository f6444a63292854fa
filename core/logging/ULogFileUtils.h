// File and folder helpers beside the loggers: log lines, per-user folders,
// the operating-system name and the decimal separator.
#pragma once

#include <string>

// The program-wide application name: the executable's name, "tabulon" until
// the application object sets it. It names the per-user folder.
const std::string& GetApplicationName();
void SetApplicationName(const std::string& name);

// Appends "[" + time "yyyy-mm-dd hh.nn.ss.zzz" + "] " + text + CR LF to the
// file, creating it when missing; the file is opened and closed for every
// line. Raises Exception when the file cannot be opened or written.
void AppendLogLine(const std::string& fileName, const std::string& text);

std::string GetOSName();
// The decimal separator of the user's locale at program start.
char GetDecimalSeparator();
// The per-user application folder with a trailing "/"; the argument is not used.
std::string GetAppDataDir(const std::string& appName = std::string());
std::string GetDocumentsDir();
std::string GetExceptionLogFileName(const std::string& appName = std::string());
