// The base of the parse-format detectors: a detector guesses how a source is
// to be parsed from a sample of it.
#pragma once

class TReadParser {
public:
  virtual ~TReadParser() = default;
};
