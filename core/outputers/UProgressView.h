// The controls a progress display drives: a bar, a text label, a notice label
// and a percent label. The interface implements it with its widgets; a
// command-line run has none.
#pragma once

#include <cstdint>
#include <string>

class TProgressView {
public:
  virtual ~TProgressView() = default;
  virtual void SetBarMaximum(int64_t n) = 0;
  virtual int64_t BarMaximum() const = 0;
  virtual void SetBarPosition(int64_t n) = 0;
  // Caption and hint of the text label.
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetNotice(const std::string& text) = 0;
  virtual void SetPercent(const std::string& text) = 0;
};

// A multi-line text box that shows a run's lines.
class TLinesView {
public:
  virtual ~TLinesView() = default;
  virtual void AddLine(const std::string& line) = 0;
  virtual void ClearLines() = 0;
};
