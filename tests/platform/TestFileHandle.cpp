// The descriptor owner and the write-everything loop beside it.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "TestSupport.h"
#include "UFileHandle.h"

TEST(FileHandle, WriteAllWritesEverythingOrTellsWhy) {
  TTempDir dir;
  // The length, 5242887 bytes, is far beyond what one write to a pipe-sized buffer would carry.
  std::string data(5 * 1024 * 1024 + 7, '\0');
  // The period of 23 shares no factor with power-of-two block sizes, so blocks written in the
  // wrong order show up as different letters when the file is compared.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
  {
    TFd fd(::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd.Valid());
    EXPECT_TRUE(WriteAll(fd.Get(), data));
    // A default string_view has a null pointer and length zero: nothing to write counts as
    // success.
    EXPECT_TRUE(WriteAll(fd.Get(), std::string_view()));
    EXPECT_TRUE(fd.Close());
    EXPECT_FALSE(fd.Valid());
  }
  EXPECT_EQ(ReadWholeFile(dir.File("out")), data);

  // A device without room, and a descriptor open for reading only.
  TFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.Valid());
  // Cleared first, so a code left by an earlier call cannot satisfy the check.
  errno = 0;
  EXPECT_FALSE(WriteAll(full.Get(), "x"));
  EXPECT_EQ(errno, ENOSPC);
  TFd readOnly(::open(dir.File("out").c_str(), O_RDONLY | O_CLOEXEC));
  errno = 0;
  EXPECT_FALSE(WriteAll(readOnly.Get(), data));
  EXPECT_EQ(errno, EBADF);
}
