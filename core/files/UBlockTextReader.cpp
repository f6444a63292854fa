/*
 * Turns a file into lines of UTF-8 text. SetFileName takes the mark and the data source,
 * SetEncoding picks the decoder, and ReadLine searches FText for a line break, calling LoadBlock
 * when the text runs out. LoadBlock discards text already handed out, which invalidates earlier
 * views and shifts positions in FText by its return value. FPos counts raw file bytes, FTextPos
 * decoded ones. OffsetOfLine scans the raw bytes on its own and leaves the reading position alone.
 */
#include "UBlockTextReader.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "BomDetection.h"
#include "ULog.h"
#include "USysUtils.h"
#include "UTextEncoding.h"

namespace {

// First CR or LF in [p, end), or end.
inline const char* FindLineBreak(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  // Only full groups of 16 bytes are loaded, so nothing past end is read; the loop below takes the
  // rest.
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    // Bit i of m stands for byte i, so the lowest set bit is the first break: "ab\r\n" gives
    // binary 1100 and the result p + 2.
    if (m != 0) return p + __builtin_ctz(static_cast<unsigned>(m));
    p += 16;
  }
#endif
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= '\r' && (c == '\n' || c == '\r')) return p;
    ++p;
  }
  return end;
}

}  // namespace

TBlockTextReader::TBlockTextReader(int64_t blockSize, int64_t memoryThreshold, int64_t maxLineLength)
    : FBlockSize(std::max<int64_t>(blockSize, 4)),
      FMemoryThreshold(memoryThreshold),
      FMaxLineLength(std::max<int64_t>(maxLineLength, 1)) {}

TBlockTextReader::~TBlockTextReader() = default;

void TBlockTextReader::SetFileName(const std::string& name) {
  // The new file is opened and loaded into locals first; an exception up to the assignments leaves
  // the reader on its previous file.
  std::string bomKind = DetectBomKind(name);
  auto file = std::make_unique<TReadOnlyFile>(name);
  int64_t size = file->Size();
  std::string memory;
  bool inMemory = size < FMemoryThreshold;
  if (inMemory) {
    memory.resize(static_cast<size_t>(size));
    file->ReadExactly(0, memory.data(), size);
  }
  FFileName = name;
  FBomKind = bomKind;
  FFile = std::move(file);
  FFileSize = size;
  FMemory = std::move(memory);
  FInMemory = inMemory;
  SetEncoding(ENC_AUTO_DETECT);
  // SetEncoding has just reset to the previous file's start offset, so the offset is cleared and
  // Reset runs again.
  FStartOffset = 0;
  Reset();
}

void TBlockTextReader::SetEncoding(const std::string& name) {
  const bool automatic = name.empty() || name == ENC_AUTO_DETECT;
  // Without a mark this also yields "UTF-8", so the name alone cannot tell a declared encoding
  // from an assumed one; the flag automatic keeps them apart below.
  FEncodingName = automatic ? BomKindToEncoding(FBomKind) : name;
  TLog::GetLogger("Global")->Debug("BlockTextReader EncodingName " + FEncodingName);
  if (FEncodingName == ENC_UNICODE_BE)
    FDecoder = TDecoder::Utf16BE;
  else if (FEncodingName == ENC_UNICODE)
    FDecoder = TDecoder::Utf16LE;
  else if (FEncodingName == ENC_ANSI)
    FDecoder = TDecoder::Ansi;
  else if (FEncodingName == ENC_UTF8 && (!automatic || FBomKind == UTF8_BOM))
    FDecoder = TDecoder::Utf8;  // declared, by its name or by the mark
  else
    FDecoder = TDecoder::Utf8OrAnsi;
  // Text decoded the old way is dropped, so changing the encoding in the middle of a file starts
  // again at the Seek offset.
  Reset();
}

void TBlockTextReader::Seek(int64_t offset) {
  // The offset counts raw bytes and should fall on the start of a character, as the results of
  // OffsetOfLine do.
  FStartOffset = std::clamp<int64_t>(offset, 0, FFileSize);
  Reset();
}

void TBlockTextReader::Reset() {
  FPos = FStartOffset;
  FText.clear();
  FTextPos = 0;
  FAtTextStart = true;
  FSawMultiByte = false;
  FUndecodable.clear();
  FUndecodableNext = 0;
  FLineUndecodable = false;
  FCurrentLine = {};
  FLineBreak = {};
  FLineNo = 0;
}

bool TBlockTextReader::NotEof() const {
  // Raw bytes left always hold at least one more line: a block never ends
  // right after a CR (see ReadLine), so they cannot merely finish a break.
  return FTextPos < FText.size() || FPos < FFileSize;
}

void TBlockTextReader::ReadRaw(int64_t offset, char* dst, int64_t n) {
  if (FInMemory)
    std::memcpy(dst, FMemory.data() + offset, static_cast<size_t>(n));
  else
    FFile->ReadExactly(offset, dst, n);
}

size_t TBlockTextReader::LoadBlock() {
  size_t moved = FTextPos;
  if (FTextPos > 0) {
    FText.erase(0, FTextPos);
    FTextPos = 0;
    // Bytes in lines already handed out are forgotten; the rest move along.
    FUndecodable.erase(FUndecodable.begin(), FUndecodable.begin() + static_cast<std::ptrdiff_t>(FUndecodableNext));
    FUndecodableNext = 0;
    for (size_t& at : FUndecodable) at -= moved;
  }
  int64_t start = FPos;
  if (FAtTextStart && start == 0 && FBomKind == UTF8_BOM && FDecoder == TDecoder::Ansi) {
    // The UTF-8 mark is no text, whatever the encoding.
    start = std::min<int64_t>(3, FFileSize);
  }
  int64_t len = std::min(FBlockSize, FFileSize - start);
  bool last = start + len >= FFileSize;
  size_t old = FText.size();
  if (FDecoder == TDecoder::Utf8 || FDecoder == TDecoder::Utf8OrAnsi) {
    // Read straight into the text buffer: valid UTF-8 needs no decoding.
    FText.resize(old + static_cast<size_t>(len));
    ReadRaw(start, FText.data() + old, len);
    if (!last) {
      size_t tail = Utf8IncompleteTail(FText.data() + old, static_cast<size_t>(len));
      // A block ending in E2 82, the start of a three-byte character, gives a tail of 2; these
      // bytes are read again with the next block. The test keeps len above 0, so FPos moves on.
      if (static_cast<int64_t>(tail) < len) {
        len -= static_cast<int64_t>(tail);
        FText.resize(old + static_cast<size_t>(len));
      }
    }
    // One multi-byte character settles the file as UTF-8 until the next Reset, so later blocks
    // need not be watched.
    const bool watch = FDecoder == TDecoder::Utf8OrAnsi && !FSawMultiByte;
    bool multiByte = false;
    if (IsValidUtf8(FText.data() + old, static_cast<size_t>(len), watch ? &multiByte : nullptr)) {
      if (multiByte) FSawMultiByte = true;
    } else {
      // Remembers the length of the list so that the offsets FindUtf8Errors adds can be taken back
      // if the block turns out to be ANSI. A lone E9 after plain ASCII leads there; after a valid
      // C3 A9 it stays as an undecodable byte.
      const size_t known = FUndecodable.size();
      if (FindUtf8Errors(FText.data() + old, static_cast<size_t>(len), old, FUndecodable)) FSawMultiByte = true;
      if (FDecoder == TDecoder::Utf8OrAnsi && !FSawMultiByte) {
        // No sign of UTF-8 yet: the block is ANSI text.
        FUndecodable.resize(known);
        // The bytes move to FRaw first, because the conversion appends to the very buffer that
        // holds them.
        FRaw.assign(FText, old, static_cast<size_t>(len));
        FText.resize(old);
        AppendAnsiAsUtf8(FText, FRaw.data(), FRaw.size());
      }
    }
  } else if (FDecoder == TDecoder::Ansi) {
    FRaw.resize(static_cast<size_t>(len));
    ReadRaw(start, FRaw.data(), len);
    AppendAnsiAsUtf8(FText, FRaw.data(), FRaw.size());
  } else {
    bool bigEndian = FDecoder == TDecoder::Utf16BE;
    if (!last) len &= ~int64_t(1);  // whole code units only
    FRaw.resize(static_cast<size_t>(len));
    ReadRaw(start, FRaw.data(), len);
    if (!last && len >= 4) {
      // Never part a surrogate pair: leave a trailing high surrogate for the
      // next block.
      unsigned char hi = static_cast<unsigned char>(FRaw[static_cast<size_t>(len) - (bigEndian ? 2 : 1)]);
      // A block ending in D83D, the first half of a pair, gives hi = D8 and leaves these two bytes
      // for the next block. As len was at least 4, one unit or more remains.
      if (hi >= 0xD8 && hi <= 0xDB) len -= 2;
    }
    AppendUtf16AsUtf8(FText, FRaw.data(), static_cast<size_t>(len), bigEndian, FUndecodable);
  }
  // Uses len after any step back, so bytes held back are read again.
  FPos = start + len;
  if (FAtTextStart) {
    FAtTextStart = false;
    // The decoded text is UTF-8 for all decoders, so this one test also catches the UTF-16 marks.
    // It is made on the first block only; a later U+FEFF is text.
    if (FText.compare(0, 3, Utf8Bom) == 0) FTextPos = 3;
  }
  return moved;
}

void TBlockTextReader::NoteUndecodable(size_t begin, size_t end) {
  FLineUndecodable = false;
  if (FUndecodableNext >= FUndecodable.size()) return;
  while (FUndecodableNext < FUndecodable.size() && FUndecodable[FUndecodableNext] < begin) ++FUndecodableNext;
  FLineUndecodable = FUndecodableNext < FUndecodable.size() && FUndecodable[FUndecodableNext] < end;
}

std::string_view TBlockTextReader::ReadLine() {
  ++FLineNo;
  FLineUndecodable = false;
  if (FTextPos >= FText.size() && FPos < FFileSize) LoadBlock();
  // Where the search resumes; after a further block only the new text is searched, not the whole
  // line again.
  size_t scan = FTextPos;
  for (;;) {
    const char* base = FText.data();
    const char* end = base + FText.size();
    const char* br = FindLineBreak(base + scan, end);
    if (br < end) {
      size_t at = static_cast<size_t>(br - base);
      size_t brLen = 1;
      if (*br == '\r') {
        if (br + 1 == end && FPos < FFileSize) {
          // A CR at the end of the block: whether an LF follows is known
          // only after the next block.
          scan = at - LoadBlock();
          continue;
        }
        if (br + 1 < end && br[1] == '\n') brLen = 2;
      }
      FCurrentLine = std::string_view(base + FTextPos, at - FTextPos);
      FLineBreak = std::string_view(base + at, brLen);
      NoteUndecodable(FTextPos, at);
      FTextPos = at + brLen;
      return FCurrentLine;
    }
    // A call past the end also arrives here and gets an empty line.
    if (FPos >= FFileSize) {
      // The last line, without a line break.
      FCurrentLine = std::string_view(base + FTextPos, FText.size() - FTextPos);
      FLineBreak = {};
      NoteUndecodable(FTextPos, FText.size());
      FTextPos = FText.size();
      return FCurrentLine;
    }
    // Checked before an unfinished line takes in another block, so a file without line breaks
    // cannot fill the memory.
    if (static_cast<int64_t>(FText.size() - FTextPos) > FMaxLineLength)
      throw Exception("Line " + IntToStr(FLineNo) + " of the file \"" + FFileName + "\" is longer than " +
                      IntToStr(FMaxLineLength) + " bytes.");
    // Saved beforehand because LoadBlock changes the size, and the order in which the operands of
    // a subtraction are evaluated is not fixed.
    size_t scanned = FText.size();
    scan = scanned - LoadBlock();
  }
}

int64_t TBlockTextReader::OffsetOfLine(int64_t lineIndex) {
  if (lineIndex <= 0) return 0;
  const int unit = (FDecoder == TDecoder::Utf16LE || FDecoder == TDecoder::Utf16BE) ? 2 : 1;
  const bool bigEndian = FDecoder == TDecoder::Utf16BE;
  int64_t pos = BomLength(FBomKind);
  int64_t lines = 0;
  // Kept outside the loops so that a CR LF split between two buffers still counts as one break.
  bool pendingCR = false;
  std::string buf;
  while (pos + unit <= FFileSize) {
    int64_t len = std::min(FBlockSize, FFileSize - pos);
    // Whole code units only; the loop condition guarantees at least one, so pos advances.
    len -= len % unit;
    buf.resize(static_cast<size_t>(len));
    ReadRaw(pos, buf.data(), len);
    const auto* p = reinterpret_cast<const unsigned char*>(buf.data());
    for (int64_t i = 0; i < len; i += unit) {
      // Comparing whole units keeps a 0A byte inside another UTF-16 character, such as U+0A41,
      // from passing for a line feed.
      unsigned u = unit == 1 ? p[i] : bigEndian ? (unsigned(p[i]) << 8) | p[i + 1] : (unsigned(p[i + 1]) << 8) | p[i];
      if (pendingCR) {
        pendingCR = false;
        if (u == '\n') {
          if (++lines == lineIndex) return pos + i + unit;
          continue;
        }
        if (++lines == lineIndex) return pos + i;
      }
      if (u == '\n') {
        if (++lines == lineIndex) return pos + i + unit;
      } else if (u == '\r') {
        pendingCR = true;
      }
    }
    pos += len;
  }
  // Also the right answer when a CR ends the file and no unit follows to complete its count.
  return FFileSize;
}
