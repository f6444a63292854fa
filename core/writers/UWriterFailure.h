// The failure of a writer call that concerns the writer's work as a whole,
// not the row it was given (the destination could not be made ready for the
// first row, for example): the record loop lets it end the item instead of
// rejecting the row.
#pragma once

#include <string>

#include "USysUtils.h"

class EWriterFailure : public Exception {
public:
  explicit EWriterFailure(const std::string& message) : Exception(message) {}
};
