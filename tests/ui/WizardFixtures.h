// Fixture files of the wizard tests: small delimited files of each kind the
// open-file page must recognise, written into a temporary folder.
#pragma once

#include <fstream>
#include <string>

#include "TestSupport.h"

// The bytes as they stand.
inline std::string WriteFixture(const TTempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// UTF-16 little endian with its byte-order mark, from ASCII and two-byte
// UTF-8 text.
inline std::string Utf16LeWithBom(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0 && i + 1 < utf8.size()) c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

inline const char* kCommaCsv = "id,name\r\n1,Ann\r\n";
inline const char* kSemicolonCsv = "id;price;name\r\n1;2,50;Ann\r\n2;13,75;Bob\r\n3;0,99;Cy\r\n";
inline const char* kTabCsv = "id\tname\tcount\r\n7\tAnn\t3\r\n8\tBob\t4\r\n";
inline const char* kMultiLineCsv = "id,note\r\n1,\"first line\r\nsecond line\"\r\n2,\"one\"\r\n";
inline const char* kUtf16Text = "id,name\r\n1,Zo\xC3\xAB\r\n2,J\xC3\xBCrg\r\n";
