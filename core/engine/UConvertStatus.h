// The counters, times and texts of one item's conversion, and the five events
// the outputers attach to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TConvertStatus {
public:
  using TEvent = std::function<void(TConvertStatus&)>;

  TEvent OnStart, OnFinish, OnError, OnMessage, OnProgress;

  bool TotalIsEstimated = false;
  int64_t TotalRows = 0;  // -1 when unknown
  int64_t ConvertedRows = 0;
  int64_t ErrorRows = 0;
  // Rows the writer sent whose outcome it could not find out: neither
  // converted nor error rows.
  int64_t PerhapsCommittedRows = 0;
  double StartTime = 0;  // millisecond ticks
  double EndTime = 0;
  std::string Message;    // the last notice (such as the error-cap text)
  std::string ErrorText;  // the last error text
  std::string SourceDescription;
  std::string DestDescription;
  // How the record loop ended: it read the source to its end, or the user
  // stopped it before. Neither is set when the error cap or a failure ended
  // it, or while it runs.
  bool ReachedEnd = false;
  bool Stopped = false;

  // Zeroes the counts, empties the texts, clears the end flags, takes the
  // start time; OnStart.
  void Start();
  // Takes the end time; OnFinish.
  void Finish();
  // TotalRows := ConvertedRows when the total was an estimate, or when it
  // differs and no row failed or was perhaps committed.
  void FixTotal();
  // Milliseconds since StartTime.
  double GetElapsed() const;

  void FireError() { Fire(OnError); }
  void FireMessage() { Fire(OnMessage); }
  void FireProgress() { Fire(OnProgress); }

private:
  void Fire(const TEvent& e) {
    if (e) e(*this);
  }
};
