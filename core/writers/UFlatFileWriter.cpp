/*
 * Pushes text through one stdio stream. CreateFile or OpenForAppend must come first, as WriteRaw
 * raises without a stream; WriteText converts where needed and hands the bytes to WriteRaw, which
 * leaves them in the stream's buffer. Flush passes them on while the file stays open, and
 * AfterWork closes it and reports late write errors. Abandon and the destructor close without
 * reporting.
 */
#include "UFlatFileWriter.h"

#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "UPaths.h"
#include "USysUtils.h"

namespace {
// Appends the UTF-16 code units of a UTF-8 text. Bytes that do not form a
// valid UTF-8 character are taken as U+FFFD, one per byte.
void AppendUtf16(std::string_view s, bool bigEndian, std::string& out) {
  auto put = [&](uint32_t unit) {
    const char hi = static_cast<char>((unit >> 8) & 0xFF), lo = static_cast<char>(unit & 0xFF);
    if (bigEndian) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  };
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      cp = ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      const uint32_t v = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
      // Overlong forms and lone surrogates fail here and len stays 1, so ED A0 80 gives three
      // U+FFFD.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = 3;
      }
    } else if ((c & 0xF8) == 0xF0 && i + 3 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80 &&
               (p[i + 3] & 0xC0) == 0x80) {
      const uint32_t v =
          ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    if (cp >= 0x10000) {
      // A surrogate pair: U+1F600 leaves F600, giving D83D and DE00.
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
    i += len;
  }
}
}  // namespace

TFlatFileWriter::~TFlatFileWriter() { CloseQuietly(); }

void TFlatFileWriter::CloseQuietly() {
  if (FFile) {
    // The result is ignored because the destructor comes through here and must not raise.
    std::fclose(FFile);
    FFile = nullptr;
  }
}

void TFlatFileWriter::Open(const char* mode) {
  CloseQuietly();
  const std::string& name = FExpandedFileName;
  std::FILE* f = std::fopen(name.c_str(), mode);
  if (!f) throw Exception("Cannot open file \"" + name + "\". " + std::strerror(errno));
  // The lock is refused at once instead of waited for, and closing the stream releases it.
  if (::flock(fileno(f), LOCK_EX | LOCK_NB) != 0) {
    std::fclose(f);
    throw Exception("Cannot open file \"" + name + "\": it is being written by another program.");
  }
  // The 1 MiB buffer has to be set before the first read or write on the stream, so before the
  // byte-order mark.
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  FFile = f;
}

void TFlatFileWriter::CreateFile() {
  ForceFolder();
  const std::string& name = FExpandedFileName;
  if (FileExists(name)) {
    const std::string backup = name + ".bak";
    if (FileExists(backup)) DeleteFile(backup);
    // The rename comes before Open, whose "w+b" mode would empty the old file.
    if (std::rename(name.c_str(), backup.c_str()) != 0)
      throw Exception("Cannot rename \"" + name + "\" to \"" + backup + "\". " + std::strerror(errno));
  }
  Open("w+b");
  WriteBom();
}

void TFlatFileWriter::OpenForAppend() {
  ForceFolder();
  Open("ab");
}

void TFlatFileWriter::WriteBom() {
  if (FEncodingName == "UTF-8 + BOM")
    WriteRaw("\xEF\xBB\xBF");
  else if (FEncodingName == "Unicode")
    WriteRaw("\xFF\xFE");
  else if (FEncodingName == "Unicode Big Endian")
    WriteRaw("\xFE\xFF");
}

void TFlatFileWriter::WriteRaw(std::string_view bytes) {
  if (!FFile) throw Exception("Cannot write \"" + FExpandedFileName + "\": the file is not open.");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size())
    throw Exception("Cannot write file \"" + FExpandedFileName + "\". " + std::strerror(errno));
}

void TFlatFileWriter::WriteText(std::string_view text) {
  if (FEncodingName == "ANSI" || FEncodingName.find("UTF-8") != std::string::npos) {
    WriteRaw(text);
    return;
  }
  FConverted.clear();
  AppendUtf16(text, FEncodingName == "Unicode Big Endian", FConverted);
  WriteRaw(FConverted);
}

void TFlatFileWriter::AfterWork() {
  if (!FFile) return;
  std::FILE* f = FFile;
  // Cleared before anything can raise, so the destructor does not close the stream a second time.
  FFile = nullptr;
  const bool flushed = std::fflush(f) == 0;
  // Saved because fclose may change errno before the flush error is reported.
  const int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed)
    throw Exception("Cannot write file \"" + FExpandedFileName + "\". " + std::strerror(flushed ? errno : err));
}

int64_t TFlatFileWriter::Flush() {
  if (!FFile) throw Exception("Cannot write \"" + FExpandedFileName + "\": the file is not open.");
  // Bytes still in the buffer are not in the size fstat returns, so they go out first.
  if (std::fflush(FFile) != 0)
    throw Exception("Cannot write file \"" + FExpandedFileName + "\". " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fileno(FFile), &st) != 0)
    throw Exception("Cannot read the size of \"" + FExpandedFileName + "\". " + std::strerror(errno));
  return static_cast<int64_t>(st.st_size);
}

void TFlatFileWriter::Abandon() {
  if (!FFile) return;
  // Empties the buffer, which fclose would otherwise write to the file.
  __fpurge(FFile);
  CloseQuietly();
}
