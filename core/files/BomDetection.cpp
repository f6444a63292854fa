/*
 * Reads a few bytes at the start of a file to name its byte-order mark, or to guess UTF-16 when
 * there is none. The kind found by DetectBomKind is what BomKindToEncoding and BomLength
 * translate.
 */
#include "BomDetection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "USysUtils.h"
#include "UReadOnlyFile.h"

std::string DetectBomKind(const std::string& fileName) {
  TReadOnlyFile file(fileName);
  unsigned char b[3] = {0, 0, 0};
  int64_t n = file.ReadAt(0, b, 3);
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return UTF8_BOM;
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return UNICODE_BE_BOM;
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return UNICODE_LE_BOM;
  return EMPTY_BOM;
}

std::string BomKindToEncoding(const std::string& bomKind) {
  if (bomKind == UTF8_BOM) return ENC_UTF8;
  if (bomKind == UNICODE_LE_BOM) return ENC_UNICODE;
  if (bomKind == UNICODE_BE_BOM) return ENC_UNICODE_BE;
  return ENC_UTF8;
}

int BomLength(const std::string& bomKind) {
  if (bomKind == UTF8_BOM) return 3;
  if (bomKind == UNICODE_LE_BOM || bomKind == UNICODE_BE_BOM) return 2;
  return 0;
}

std::string GuessUtf16Encoding(const std::string& fileName) {
  TReadOnlyFile file(fileName);
  unsigned char b[4];
  if (file.ReadAt(0, b, 4) < 4) return ENC_UTF8;
  // Latin letters in UTF-16 have a zero high byte: "AB" is 00 41 00 42 in big endian and 41 00 42
  // 00 in little endian.
  if (b[0] == 0 && b[2] == 0) return ENC_UNICODE_BE;
  if (b[1] == 0 && b[3] == 0) return ENC_UNICODE;
  return ENC_UTF8;
}

int ReadPrevByte(int fd, int64_t position) {
  if (position <= 0) return -1;
  unsigned char c;
  ssize_t r;
  do {
    // pread leaves the descriptor's own file position where it was.
    r = ::pread(fd, &c, 1, position - 1);
  } while (r < 0 && errno == EINTR);
  return r == 1 ? c : -1;
}
