/*
 * Prints the broken rule to stderr, flushed before abort ends the process.
 */
#include "UDebugChecks.h"

#include <cstdio>
#include <cstdlib>

void TabulonCheckFailed(const char* text, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, text);
  std::fflush(stderr);
  std::abort();
}
