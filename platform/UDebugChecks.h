// Checks of the program's own rules that the compiler cannot see (which
// thread may use an object, which calls may come while others run). They
// are made in the builds with TABULON_CHECKS (the debug and the test
// builds), where a broken rule stops the program with its text; elsewhere
// they cost nothing.
#pragma once

#ifdef TABULON_CHECKS
#define TABULON_CHECK(condition, text) ((condition) ? (void)0 : ::TabulonCheckFailed((text), __FILE__, __LINE__))
#else
// The condition is named but never evaluated (no unused-variable warning).
#define TABULON_CHECK(condition, text) ((void)sizeof(!(condition)))
#endif

// Writes the broken rule and where it was checked, then aborts.
[[noreturn]] void TabulonCheckFailed(const char* text, const char* file, int line);
