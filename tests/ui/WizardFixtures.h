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

// A ";" file with CR LF line ends, a header and 200 rows, quoted as most
// writers quote: only where a value needs it (row 7's note over two lines,
// row 9's note holding ";" and a doubled quote), or every value.
inline std::string NotesCsv(bool everyValueQuoted) {
  auto field = [&](const std::string& v) {
    if (!everyValueQuoted && v.find_first_of(";\"\r\n") == std::string::npos) return v;
    std::string quoted = "\"";
    for (char c : v) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  std::string text = "id;name;city;amount;day;note\r\n";
  for (int i = 1; i <= 200; ++i) {
    std::string note = "n" + std::to_string(i);
    if (i == 7) note = "first line\r\nsecond line";
    if (i == 9) note = "a; \"b\" c";
    const std::string values[] = {std::to_string(i), "name" + std::to_string(i), "Oslo", std::to_string(i) + ",50",
                                  "2024-01-02", note};
    for (size_t c = 0; c < 6; ++c) text += (c ? ";" : "") + field(values[c]);
    text += "\r\n";
  }
  return text;
}
