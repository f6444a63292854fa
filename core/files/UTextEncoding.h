// Byte-level text decoding used by the block reader: strict UTF-8
// validation, the ANSI code page (Windows-1252) and UTF-16 in either byte
// order, all decoded into the program's UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// True when the bytes are complete, well-formed UTF-8: no overlong forms, no
// encoded surrogates, nothing above U+10FFFF, no sequence cut at either end.
// When multiByte is given and the bytes are valid, it tells whether they
// hold at least one character of two bytes or more.
bool IsValidUtf8(const char* p, size_t n, bool* multiByte = nullptr);

// Appends to errors base + the offset of every byte of [p, p + n) that
// begins no well-formed UTF-8 character (a stray continuation byte, a lead
// byte whose sequence is broken, cut or overlong ...). Returns whether the
// bytes hold at least one well-formed character of two bytes or more.
bool FindUtf8Errors(const char* p, size_t n, size_t base, std::vector<size_t>& errors);

// The number of bytes (0 to 3) at the end of [p, p + n) that begin a UTF-8
// character whose remaining bytes lie beyond n. A block that must not cut a
// character ends before them.
size_t Utf8IncompleteTail(const char* p, size_t n);

// Appends the Windows-1252 bytes as UTF-8. The five bytes that the code page
// leaves undefined map to the control characters of the same number.
void AppendAnsiAsUtf8(std::string& out, const char* p, size_t n);

// Appends UTF-16 code units (little or big endian) as UTF-8. What cannot be
// decoded is kept, never replaced: an unpaired surrogate as the three bytes
// that encode its code unit, an odd trailing byte as that byte. The offset
// in out of each such piece is appended to errors.
void AppendUtf16AsUtf8(std::string& out, const char* p, size_t n, bool bigEndian, std::vector<size_t>& errors);

// The UTF-8 form of the byte-order mark U+FEFF.
inline constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
