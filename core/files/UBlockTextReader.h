// A forward line reader for text files of any size.
//
// The file is read in blocks (4 MiB by default) with pread into one reused
// buffer; each block is decoded as a whole and lines are handed out as views
// into the decoded text. Files smaller than the in-memory threshold (100 MiB
// by default) are first copied into memory.
//
// Encodings: "UTF-8" (or a UTF-8 byte-order mark) is strict UTF-8; "Ansi" is
// always the ANSI code page; "Unicode" and "Unicode Big Endian" are UTF-16.
// A file without a mark read with "Auto Detect" is UTF-8, except that a
// block holding bytes that are not UTF-8 is read in the ANSI code page as
// long as the text read so far (this block included) has shown no
// multi-byte UTF-8 character. Bytes that cannot be decoded in the encoding
// chosen are never replaced: they stay in the text as they were (an unpaired
// UTF-16 surrogate as the three bytes that encode its code unit), and
// LineHasUndecodableBytes tells the lines that hold them.
//
// Lines end at CR LF, LF or a CR not followed by LF, wherever the blocks
// happen to end: a block never ends inside a character (it steps back to the
// character's first byte), and a line that a block boundary cuts, a CR LF
// that it splits included, comes out whole. A line break at the very end of
// the file does not produce an empty last line. A U+FEFF at the very start of
// the text read after Seek or Reset is dropped, and so is a UTF-8 byte-order
// mark at the start of a file read as "Ansi".
//
// Use: SetFileName, SetEncoding, Seek, then NotEof / ReadLine in a loop;
// Reset starts over at the Seek offset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UReadOnlyFile.h"

class TBlockTextReader {
public:
  static constexpr int64_t DefaultBlockSize = 4194304;           // 4 MiB
  static constexpr int64_t DefaultMemoryThreshold = 104857600;   // 100 MiB
  static constexpr int64_t DefaultMaxLineLength = 268435456;     // 256 MiB

  // blockSize is at least 4 (one character always fits); files smaller than
  // memoryThreshold bytes are copied into memory; a line longer than
  // maxLineLength bytes raises Exception instead of growing without bound.
  explicit TBlockTextReader(int64_t blockSize = DefaultBlockSize,
                            int64_t memoryThreshold = DefaultMemoryThreshold,
                            int64_t maxLineLength = DefaultMaxLineLength);
  ~TBlockTextReader();
  TBlockTextReader(const TBlockTextReader&) = delete;
  TBlockTextReader& operator=(const TBlockTextReader&) = delete;

  // Opens the file (raises Exception when it cannot), takes its byte-order
  // mark and sets the encoding to "Auto Detect".
  void SetFileName(const std::string& name);
  // "" or "Auto Detect": the encoding of the byte-order mark; any other name
  // as it stands ("UTF-8", "Ansi", "Unicode", "Unicode Big Endian"; an
  // unknown name reads like "Auto Detect" on a file without a mark). Logs
  // the effective name on "Global".
  void SetEncoding(const std::string& name);
  // Reading starts at this byte offset, now and after every Reset.
  void Seek(int64_t offset);
  void Reset();
  // True while a further line can be read.
  bool NotEof() const;
  // Reads the next line (empty past the end). The view stays valid until the
  // next ReadLine, Reset, Seek or SetFileName; NotEof does not disturb it.
  std::string_view ReadLine();

  // The byte offset at which the 0-based line lineIndex of the file begins,
  // counting lines as ReadLine splits them in the current encoding; a
  // byte-order mark is skipped. The file size when the file has fewer lines.
  int64_t OffsetOfLine(int64_t lineIndex);

  const std::string& FileName() const { return FFileName; }
  const std::string& EncodingName() const { return FEncodingName; }
  const std::string& BomKind() const { return FBomKind; }
  int64_t FileSize() const { return FFileSize; }
  int64_t StartOffset() const { return FStartOffset; }
  std::string_view CurrentLine() const { return FCurrentLine; }
  // The line break that ended the current line as it stood in the file:
  // "\r\n", "\n", "\r", or empty for a last line without one.
  std::string_view LineBreak() const { return FLineBreak; }
  // The current line holds bytes that cannot be decoded in the encoding
  // chosen for them (kept in the line as they were).
  bool LineHasUndecodableBytes() const { return FLineUndecodable; }
  // Lines read since the last Seek or Reset.
  int64_t LineNo() const { return FLineNo; }

private:
  // Utf8OrAnsi: UTF-8, with the ANSI fallback of "Auto Detect".
  enum class TDecoder { Utf8, Utf8OrAnsi, Ansi, Utf16LE, Utf16BE };

  void ReadRaw(int64_t offset, char* dst, int64_t n);
  // Moves the unread text to the front of the buffer and appends the next
  // decoded block; returns how far the unread text moved.
  size_t LoadBlock();
  // Sets FLineUndecodable for the line [begin, end) of FText.
  void NoteUndecodable(size_t begin, size_t end);

  int64_t FBlockSize;
  int64_t FMemoryThreshold;
  int64_t FMaxLineLength;

  std::string FFileName;
  std::string FEncodingName;
  std::string FBomKind;
  std::unique_ptr<TReadOnlyFile> FFile;
  std::string FMemory;  // the whole file, when it is below the threshold
  bool FInMemory = false;
  int64_t FFileSize = 0;
  int64_t FStartOffset = 0;
  int64_t FPos = 0;  // file offset of the next block
  TDecoder FDecoder = TDecoder::Utf8;

  std::string FText;     // decoded text; [FTextPos, size) not yet handed out
  size_t FTextPos = 0;
  std::string FRaw;      // raw bytes of a block that needs transcoding
  bool FAtTextStart = true;
  bool FSawMultiByte = false;  // "Auto Detect": UTF-8 characters were seen
  // Offsets in FText of bytes that could not be decoded, ascending; those
  // before FUndecodableNext lie in lines already handed out.
  std::vector<size_t> FUndecodable;
  size_t FUndecodableNext = 0;
  bool FLineUndecodable = false;

  std::string_view FCurrentLine;
  std::string_view FLineBreak;
  int64_t FLineNo = 0;
};
