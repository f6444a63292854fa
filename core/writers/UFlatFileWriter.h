// A file written as one stream of text in the chosen encoding: an existing
// file is kept once as name + ".bak", a byte-order mark that matches the
// encoding starts the file, and every text is converted to the encoding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "UFileWriter.h"

class TFlatFileWriter : public TFileWriter {
public:
  ~TFlatFileWriter() override;

  // Keeps an existing file as ".bak" (replacing an older backup), creates
  // the file empty, opens it (raising when another writer holds it) and
  // writes the byte-order mark.
  void CreateFile();
  // Opens the existing file for appending, without mark or header, creating
  // it when it has gone.
  void OpenForAppend();
  // EF BB BF for "UTF-8 + BOM", FF FE for "Unicode", FE FF for "Unicode Big
  // Endian", nothing for the others.
  void WriteBom();
  // The text's bytes in the encoding; no line end is added. "ANSI" writes the
  // bytes as they are, names containing "UTF-8" write UTF-8, every other name
  // UTF-16 (big-endian only for "Unicode Big Endian"). Raises without an
  // open file or when the file cannot be written.
  void WriteText(std::string_view text);
  // Closes the file; raises when what was written could not be stored.
  void AfterWork() override;
  // Hands what was written to the file system; raises when it could not be
  // stored. Returns the file's size then.
  int64_t Flush();
  // Closes the file and drops what was written since the last flush.
  void Abandon();

  bool IsOpen() const { return FFile != nullptr; }

protected:
  void Open(const char* mode);
  void CloseQuietly();
  void WriteRaw(std::string_view bytes);

private:
  std::FILE* FFile = nullptr;
  std::string FConverted;  // reused buffer for UTF-16 output
};
