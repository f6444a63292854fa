#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TTempDir::TTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tabulon-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  FPath = tmpl;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

static std::string Env(const char* name, const char* def = "") {
  const char* v = std::getenv(name);
  return v ? v : def;
}

bool TTestDb::Available() { return !Env("TABULON_TEST_DB_PORT").empty(); }
std::string TTestDb::Host() { return Env("TABULON_TEST_DB_HOST", "127.0.0.1"); }
int TTestDb::Port() { return std::atoi(Env("TABULON_TEST_DB_PORT", "3306").c_str()); }
std::string TTestDb::User() { return Env("TABULON_TEST_DB_USER", "root"); }
std::string TTestDb::Password() { return Env("TABULON_TEST_DB_PASSWORD"); }

std::string SourceDir() { return Env("TABULON_SOURCE_DIR", "."); }
