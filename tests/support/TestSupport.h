// Helpers shared by the test programs.
#pragma once

#include <functional>
#include <string>

// A temporary folder removed with everything in it when the object goes.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return FPath; }
  // Path() + "/" + name
  std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
  std::string FPath;
};

std::string ReadWholeFile(const std::string& path);
// The message of the exception that call raises, or "(no exception)".
std::string ErrorOf(const std::function<void()>& call);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// Coordinates of the throwaway MariaDB server that scripts/test.sh starts
// (TABULON_TEST_DB_HOST/PORT/USER/PASSWORD). Available() is false when the
// variables are not set; tests that need the server then skip with
// GTEST_SKIP() << TTestDb::SkipReason().
struct TTestDb {
  static bool Available();
  static std::string Host();
  static int Port();
  static std::string User();
  static std::string Password();
  static const char* SkipReason() { return "no test MariaDB server (run scripts/test.sh)"; }
};

// The source tree (for fixtures under tests/).
std::string SourceDir();
