/*
 * Reads, previews and writes whole files or their ends, and answers small questions about type
 * names and file names. Decoded lines come from TBlockTextReader, while ReadFileHead and
 * ReadFileTail deliver raw bytes through TReadOnlyFile. GetFilePreviewText joins both ways,
 * choosing by file size and line count. Writing goes through WriteFileText, which reports failures
 * as Exception.
 */
#include "ConvertFileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BomDetection.h"
#include "UBlockTextReader.h"
#include "UFileHandle.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "UReadOnlyFile.h"
#include "USysUtils.h"

namespace {

const char* const CRLF = "\r\n";

// The caller's flags decide what happens to existing content: O_TRUNC drops it, O_APPEND keeps it.
void WriteFileText(const std::string& fileName, const std::string& text, int flags) {
  int raw;
  do {
    raw = ::open(fileName.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  } while (raw < 0 && errno == EINTR);
  TFd fd(raw);
  if (!fd.Valid()) throw Exception("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  // Close is checked too, because some file systems report a failed write only then.
  if (!WriteAll(fd.Get(), text) || !fd.Close())
    throw Exception("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

}  // namespace

bool IsSetType(const std::string& typeName) { return typeName.find("Set") != std::string::npos; }

std::string RemoveSetSuffix(const std::string& typeName) {
  // Cuts from the first "Set" onwards, so "TxtSet" gives "Txt".
  size_t at = typeName.find("Set");
  return at == std::string::npos ? typeName : typeName.substr(0, at);
}

std::string GetSetItemKindName(const std::string& typeName) {
  if (typeName == "TableSet") return "tables";
  if (typeName == "MongoCollectionSet") return "collections";
  // Whatever is not one of the two names above counts as files, so IsFilesSetType is also true for
  // a name without "Set".
  return "files";
}

bool IsFilesSetType(const std::string& typeName) { return GetSetItemKindName(typeName) == "files"; }

void ReadFirstLines(const std::string& fileName, int64_t count, TStringList& list, const std::string& encoding) {
  list.Clear();
  TBlockTextReader reader;
  reader.SetFileName(fileName);
  reader.SetEncoding(encoding);
  reader.Seek(0);
  for (int64_t i = 0; i < count && reader.NotEof(); ++i) list.Add(TrimRight(reader.ReadLine()));
}

std::string GetFileHeadText(const std::string& fileName, int64_t count) {
  TStringList lines;
  ReadFirstLines(fileName, count, lines, DetectFileEncoding(fileName));
  return lines.Text();
}

std::string ReadFileHead(const std::string& fileName, int64_t byteCount) {
  TReadOnlyFile file(fileName);
  // Bounding by the file size keeps a large byteCount from allocating more than the file holds; a
  // negative one becomes 0.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(0, std::min(byteCount, file.Size()))), '\0');
  // Shrinks to the count really read, which may be less if the file was shortened after Size.
  bytes.resize(static_cast<size_t>(file.ReadAt(0, bytes.data(), static_cast<int64_t>(bytes.size()))));
  return bytes;
}

std::string ReadFileTail(const std::string& fileName, int64_t byteCount) {
  TReadOnlyFile file(fileName);
  int64_t size = file.Size();
  int64_t n = std::max<int64_t>(0, std::min(byteCount, size));
  std::string bytes(static_cast<size_t>(n), '\0');
  // With 10 bytes in the file and byteCount 4, reading starts at offset 6.
  bytes.resize(static_cast<size_t>(file.ReadAt(size - n, bytes.data(), n)));
  return bytes;
}

std::string GetLastLines(const std::string& text, int64_t count) {
  if (count == 0) return text;
  TStringList lines;
  lines.SetText(text);
  // A short text goes back untouched, with its own line breaks instead of CR LF.
  if (lines.Count() <= count) return text;
  std::string result;
  for (int64_t i = lines.Count() - count; i < lines.Count(); ++i) {
    result += lines[static_cast<int>(i)];
    result += CRLF;
  }
  return result;
}

std::string GetFileTailText(const std::string& fileName, int64_t count) {
  return GetLastLines(ReadFileTail(fileName, 1048576), count);
}

std::string GetFilePreviewText(const std::string& fileName, int64_t lineCount) {
  TReadOnlyFile file(fileName);
  if (file.Size() < 100001) {
    if (lineCount > 100)
      return GetFileHeadText(fileName, 80) + "\r\n\r\n...\r\n\r\n\r\n" + GetFileTailText(fileName, 20);
    return GetFileHeadText(fileName, 100);
  }
  return ReadFileHead(fileName, 100000) + "\r\n\r\n...\r\n\r\n\r\n";
}

std::string LoadFileText(const std::string& fileName) {
  TBlockTextReader reader;
  reader.SetFileName(fileName);
  reader.Seek(0);
  std::string text;
  while (reader.NotEof()) {
    text += reader.ReadLine();
    text += CRLF;
  }
  return text;
}

std::string FormatByteSize(int64_t size) {
  if (size < 1024) return IntToStr(size) + " Bytes";
  char buf[64];
  // Each limit already belongs to the next unit: 1536 gives "1.500 KB" and 1048576 gives "1.000
  // MB".
  if (size < 1048576)
    std::snprintf(buf, sizeof buf, "%3.3f KB", static_cast<double>(size) / 1024.0);
  else if (size < 1073741824)
    std::snprintf(buf, sizeof buf, "%3.3f MB", static_cast<double>(size) / 1048576.0);
  else
    std::snprintf(buf, sizeof buf, "%8.3f GB", static_cast<double>(size) / 1073741824.0);
  std::string text = buf;
  // Only the first dot is the decimal point; it gives way to the program's separator, so a comma
  // makes "1,500 KB".
  size_t dot = text.find('.');
  if (dot != std::string::npos) text[dot] = GetDecimalSeparator();
  return text;
}

std::string FormatFileSize(const std::string& fileName) { return FormatByteSize(TReadOnlyFile(fileName).Size()); }

std::string DetectFileEncoding(const std::string& fileName) {
  std::string kind = DetectBomKind(fileName);
  // The mark must be tried first: FF FE 41 00 has no zero in its second byte, so the guess alone
  // would answer "UTF-8".
  if (kind != EMPTY_BOM) return BomKindToEncoding(kind);
  return GuessUtf16Encoding(fileName);
}

TCountLineResult CountFileLines(const std::string& fileName) { return TTxtFileLineCounter::CountFile(fileName); }

std::string GetFileNameWithoutExt(const std::string& path) { return RemoveFileExt(ExtractFileName(path)); }

std::string RemoveFileExt(const std::string& name) {
  std::string ext = ExtractFileExt(name);
  if (ext.empty()) return name;
  return name.substr(0, name.size() - ext.size());
}

void WriteTextFile(const std::string& text, const std::string& fileName) {
  if (fileName.empty()) return;
  WriteFileText(fileName, text, O_TRUNC);
}

void AppendTextToFile(const std::string& text, const std::string& fileName) {
  if (fileName.empty()) return;
  WriteFileText(fileName, text, O_APPEND);
}

std::string CheckCreateFile(const std::string& fileName) {
  try {
    // The test is a real write of no bytes, so an existing file loses its content. An empty name
    // writes nothing and counts as success.
    WriteTextFile(std::string(), fileName);
    return std::string();
  } catch (const std::exception& e) {
    return e.what();
  }
}

void ForceFileDirectories(const std::string& path) {
  std::string p = Trim(path);
  if (!p.empty()) ForceDirectories(p);
}
