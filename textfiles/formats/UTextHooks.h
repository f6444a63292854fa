// What the text-format code asks of the layers above it. The database
// settings fill it when they load.
#pragma once

#include <functional>

#include "UScopedHooks.h"

struct TTextHooks {
  // The configured decimal separator: the "DecimalSeparator" setting of the
  // database import settings, given the system separator as its default.
  // Unset: the system separator is used.
  std::function<char(char systemSeparator)> DecimalSeparator;
};

// The program's one set.
TTextHooks& TextHooks();

// A blank set for a test's lifetime; the previous set comes back after it.
using TScopedTextHooks = TScopedHooks<TTextHooks, &TextHooks>;
