// A file as a stream. The descriptor is closed with the object; Close
// reports a failing close (a full disk may show only there).
#pragma once

#include <string>

#include "UFileHandle.h"
#include "UStream.h"

class TFileStream : public TStream {
public:
  enum TMode {
    fmCreate,         // created, or emptied when it exists; read and write
    fmOpenRead,       // an existing file, read only
    fmOpenReadWrite,  // an existing file, read and write
    fmCreateNew,      // a new file, read and write; raises when the name is
                      // taken (also by a symbolic link, which is not followed)
  };
  // Raises Exception naming the file and the system's reason when the file
  // cannot be opened.
  TFileStream(const std::string& fileName, TMode mode);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t size) override;

  // Closes the file; raises when closing fails. Further use raises.
  void Close();
  const std::string& FileName() const { return FFileName; }

private:
  [[noreturn]] void RaiseError(const char* what) const;
  void CheckOpen() const;

  std::string FFileName;
  TFd FFd;
  // Kept here: this object is the file's only user while it is open.
  int64_t FPosition = 0;
  int64_t FSize = 0;
};
