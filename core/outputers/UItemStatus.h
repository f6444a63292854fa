// How one item of a run ended, as the run engine reports it to a batch
// outputer.
#pragma once

#include <string>

enum class TItemStatus {
  Success,  // converted without an error row
  Partly,   // stopped, or some rows were rejected
  Failed,   // not converted (or its end of work failed before any row)
};

// "Success", "Partly" or "Failed" (the run's texts; no text is read back).
std::string ItemStatusText(TItemStatus status);
