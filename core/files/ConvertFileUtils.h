// Plain helpers of the conversion code around files: set-type words, the
// first or last lines of a text file, previews for the log and the text
// viewer, file sizes as text, file encodings, names without extension,
// writing text files and creating folders.
#pragma once

#include <cstdint>
#include <string>

#include "UStringList.h"
#include "UTxtFileLineCounter.h"

// Set types ("TxtSet", "TableSet", ...).
bool IsSetType(const std::string& typeName);
std::string RemoveSetSuffix(const std::string& typeName);
std::string GetSetItemKindName(const std::string& typeName);
bool IsFilesSetType(const std::string& typeName);

// Clears list and adds the first count lines of the file read in that
// encoding, each without trailing blanks and control characters.
void ReadFirstLines(const std::string& fileName, int64_t count, TStringList& list, const std::string& encoding);
// The first count lines in the file's own encoding, each followed by CR LF.
std::string GetFileHeadText(const std::string& fileName, int64_t count);
// The raw bytes of the start (end) of the file, at most byteCount of them.
std::string ReadFileHead(const std::string& fileName, int64_t byteCount);
std::string ReadFileTail(const std::string& fileName, int64_t byteCount);
// The last count lines of text, each followed by CR LF; the text itself when
// count is 0 or the text has no more than count lines.
std::string GetLastLines(const std::string& text, int64_t count);
// GetLastLines of the last 1 MiB of the file.
std::string GetFileTailText(const std::string& fileName, int64_t count);
// The preview of a data file of lineCount lines for the debug log.
std::string GetFilePreviewText(const std::string& fileName, int64_t lineCount);
// The whole file as lines, each followed by CR LF.
std::string LoadFileText(const std::string& fileName);

// The size of the file as text: "1023 Bytes", "1.500 KB", "   3.000 GB".
std::string FormatFileSize(const std::string& fileName);
std::string FormatByteSize(int64_t size);
// "UTF-8" unless the file has a byte-order mark or looks like UTF-16.
std::string DetectFileEncoding(const std::string& fileName);
// The lines of the file counted now (not through the cache).
TCountLineResult CountFileLines(const std::string& fileName);
// The file name without folder and without its extension.
std::string GetFileNameWithoutExt(const std::string& path);
// The name without its trailing extension ("sales.csv.2024.csv" gives
// "sales.csv.2024"); a name without extension as it stands.
std::string RemoveFileExt(const std::string& name);

// Creates or truncates the file and writes text as it stands; appends text,
// creating the file when needed. An empty file name does nothing. Raise
// Exception on failure.
void WriteTextFile(const std::string& text, const std::string& fileName);
void AppendTextToFile(const std::string& text, const std::string& fileName);
// Empty when the file can be written (it is left empty), else the message.
std::string CheckCreateFile(const std::string& fileName);
// Creates every missing folder of the path; failures are not reported.
void ForceFileDirectories(const std::string& path);
