// Byte-order marks: which mark a file starts with, the encoding it stands
// for, and a guess at UTF-16 files that carry no mark.
#pragma once

#include <cstdint>
#include <string>

// Byte-order-mark kinds.
inline const std::string EMPTY_BOM = "EMPTY_BOM";            // no mark, or fewer than 2 bytes
inline const std::string UTF8_BOM = "UTF8_BOM";              // EF BB BF
inline const std::string UNICODE_BE_BOM = "UNICODE_BE_BOM";  // FE FF
inline const std::string UNICODE_LE_BOM = "UNICODE_LE_BOM";  // FF FE

// Encoding names of the text-reading code. "Auto Detect" (or an empty name)
// takes the encoding from the byte-order mark.
inline const std::string ENC_AUTO_DETECT = "Auto Detect";
inline const std::string ENC_ANSI = "Ansi";
inline const std::string ENC_UTF8 = "UTF-8";
inline const std::string ENC_UNICODE = "Unicode";                // UTF-16 little endian
inline const std::string ENC_UNICODE_BE = "Unicode Big Endian";  // UTF-16 big endian

// The byte-order-mark kind of the file; raises Exception when the file
// cannot be opened.
std::string DetectBomKind(const std::string& fileName);
// "UTF-8", "Unicode" or "Unicode Big Endian" for the marks; "UTF-8" otherwise.
std::string BomKindToEncoding(const std::string& bomKind);
// The byte count of the mark of that kind (0 for EMPTY_BOM).
int BomLength(const std::string& bomKind);
// Guesses UTF-16 from the zero bytes among the first four bytes of the file.
std::string GuessUtf16Encoding(const std::string& fileName);
// The byte just before position in the open file (-1 when there is none or
// it cannot be read).
int ReadPrevByte(int fd, int64_t position);
