// The failure of a writer call that rejected rows it had taken earlier: the
// rows of a batch that failed, or rows a lost transaction or a failed commit
// undid. The rows travel with the failure, so that the record loop counts
// them and writes them to the rejected-rows file as it catches it.
//
// A row-by-row writer raises it for the rows before the failing one (the
// failing row is the caller's to reject); a batch writer for every row of
// the batch it rejects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "USysUtils.h"

class ERowsRejected : public Exception {
public:
  ERowsRejected(const std::string& message, std::vector<int64_t> rows, std::string rowsText, std::string errorText)
      : Exception(message), FRows(std::move(rows)), FRowsText(std::move(rowsText)), FErrorText(std::move(errorText)) {}

  // The writer's numbers of the rejected rows, in order.
  const std::vector<int64_t>& Rows() const { return FRows; }
  // What a writer reports of a failed batch: the count of its rows, the
  // rows in the rejected-rows file's form, and the write errors collected
  // for them, one per line.
  int64_t GetErrorRowCount() const { return static_cast<int64_t>(FRows.size()); }
  const std::string& GetBadRowsText() const { return FRowsText; }
  const std::string& GetErrorText() const { return FErrorText; }

private:
  std::vector<int64_t> FRows;
  std::string FRowsText;
  std::string FErrorText;
};
