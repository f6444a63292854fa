// The writer tests' rows and record loop: rows of optional values, a row in
// the rejected-rows file's form, the log's lines, a writer driven the way
// the record loop drives it, and a writer made through the factory for a
// table whose columns are read from the server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TestMariaDb.h"
#include "UDBConvertObjectFactory.h"
#include "UDBWriteExecutor.h"
#include "UDataWriter.h"
#include "UDestTableInfo.h"
#include "UMysqlWriter.h"
#include "ULog.h"
#include "UMemoryLogAppender.h"
#include "URowsRejected.h"
#include "UTableStruct.h"
#include "UUniConnection.h"
#include "UUniDBWriter.h"
#include "UUniQuery.h"

namespace WriterTestRuns {

using TRow = std::vector<std::optional<std::string>>;  // nullopt: the column is not given (NULL)
using TRows = std::vector<TRow>;

inline TRow R(std::initializer_list<const char*> values) {
  TRow r;
  for (const char* v : values) r.push_back(v ? std::optional<std::string>(v) : std::nullopt);
  return r;
}

// id, "n" + id for ids 0 .. n-1.
inline TRows NumberedRows(int n) {
  TRows rows;
  for (int i = 0; i < n; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i)});
  return rows;
}

// The lines of the program's log while it lives.
class TLogLines {
public:
  TLogLines() { TLog::GetLogger()->AddAppender(&FAppender); }
  ~TLogLines() { TLog::GetLogger()->RemoveAppender(&FAppender); }
  TLogLines(const TLogLines&) = delete;
  TLogLines& operator=(const TLogLines&) = delete;
  const std::string& Text() const { return FAppender.GetText(); }
  // Lines that contain text.
  int Count(const std::string& text) const {
    int n = 0;
    for (size_t at = Text().find(text); at != std::string::npos; at = Text().find(text, at + text.size())) ++n;
    return n;
  }

private:
  TMemoryLogAppender FAppender;
};

// What the run engine makes of a writer's answers, as far as rows go.
struct TRunResult {
  int64_t ErrorRows = 0;
  std::string BadText;    // rejected rows in the rejected-rows file's form
  std::string ErrorText;  // the write error texts, as TRunWay::EveryErrorText says
  std::vector<std::string> WriteErrors;
  std::string Notice;             // what the writer asked the log to state
  std::vector<int64_t> Rejected;  // the writer's numbers of the rejected rows
  std::vector<size_t> Taken;      // the rows (their indices) whose Write raised nothing
  // Rows (their indices) rejected while they were handed over: a value
  // refused when set, or the row's own Write naming it. The others are
  // rejected later, with a batch's or portion's outcome.
  std::set<int64_t> OnTheSpot;
};

// How RunRows drives the writer.
struct TRunWay {
  bool BeginAndEnd = true;      // BeforeWork before the rows, AfterWork after them
  bool Flush = true;            // a batch writer's FlushBatch after the rows
  bool AfterWorkRejects = false;  // a failed AfterWork is a failed write, not the caller's exception
  // ErrorText: every rejection's error text in the order raised; otherwise
  // the last one a batch writer's rejection gave.
  bool EveryErrorText = false;
};

inline std::string BadLine(const TRow& row) {
  std::vector<std::string> values;
  for (const auto& v : row) values.push_back(v.value_or(""));
  std::string s;
  TDBWriteExecutor::AppendBadRow(s, values);
  return s;
}

// Drives a writer the way the record loop does, adding to r: a value that
// cannot be set rejects its row on the spot; a failed write rejects the rows
// its failure names, and for a row-by-row writer the row itself.
inline void RunRowsInto(TDataWriter& w, const TRows& rows, TRunResult& r, const TRunWay& way = {}) {
  int64_t number = -1;
  auto writeFailed = [&](const std::exception& e, const TRow* row) {
    r.WriteErrors.push_back(e.what());
    // A lost transaction takes the rows since the last commit along.
    if (const auto* rejected = dynamic_cast<const ERowsRejected*>(&e)) {
      r.ErrorRows += rejected->GetErrorRowCount();
      r.BadText += rejected->GetBadRowsText();
      if (way.EveryErrorText)
        r.ErrorText += rejected->GetErrorText();
      else if (w.IsBatchWriter())
        r.ErrorText = rejected->GetErrorText();
      r.Rejected.insert(r.Rejected.end(), rejected->Rows().begin(), rejected->Rows().end());
      if (row && rejected->GetBadRowsText().find(BadLine(*row)) != std::string::npos) r.OnTheSpot.insert(number);
    }
    if (!w.IsBatchWriter()) {
      r.ErrorRows += 1;
      if (row) r.BadText += BadLine(*row);
    }
  };
  if (way.BeginAndEnd) w.BeforeWork();
  for (const TRow& row : rows) {
    ++number;
    w.NewRow();
    bool setFailed = false;
    for (size_t i = 0; i < row.size() && !setFailed; ++i) {
      if (!row[i]) continue;
      try {
        w.SetValue(static_cast<int>(i), *row[i]);
      } catch (const std::exception&) {
        ++r.ErrorRows;
        r.BadText += BadLine(row);
        r.OnTheSpot.insert(number);
        setFailed = true;
      }
    }
    if (setFailed) continue;
    try {
      w.Write();
      r.Taken.push_back(static_cast<size_t>(number));
    } catch (const std::exception& e) {
      writeFailed(e, &row);
    }
  }
  if (way.Flush && w.IsBatchWriter()) {
    try {
      w.FlushBatch();
    } catch (const std::exception& e) {
      writeFailed(e, nullptr);
    }
  }
  r.Notice = w.TakeNotice();
  if (way.BeginAndEnd) {
    if (!way.AfterWorkRejects) {
      w.AfterWork();
    } else {
      try {
        w.AfterWork();
      } catch (const std::exception& e) {
        writeFailed(e, nullptr);
      }
    }
  }
}

inline TRunResult RunRows(TDataWriter& w, const TRows& rows, const TRunWay& way = {}) {
  TRunResult r;
  RunRowsInto(w, rows, r, way);
  return r;
}

// The rows (their indices) of a run over rowCount rows whose Write raised
// or was never called: a row-by-row writer's rejected rows.
inline std::vector<int64_t> RowsNotTaken(const TRunResult& r, size_t rowCount) {
  std::vector<int64_t> rows;
  for (size_t i = 0, k = 0; i < rowCount; ++i) {
    if (k < r.Taken.size() && r.Taken[k] == i)
      ++k;
    else
      rows.push_back(static_cast<int64_t>(i));
  }
  return rows;
}

// Fills s's field names and types from table as logon sees it (name as the
// server spells it, without quotes), and its column types from the
// server's catalogue of database through checker.
inline void ReadTableColumns(TTableStruct& s, TUniConnection& logon, TTestMariaDb& checker,
                             const std::string& database, const std::string& table) {
  TUniQuery q(&logon);
  q.SetSQL("select * from `" + table + "` where 1=0");
  q.Open();
  for (int i = 0; i < q.FieldCount(); ++i) {
    s.FieldNames.Add(q.Fields(i).FieldName());
    s.FieldTypes[q.Fields(i).FieldName()] = q.Fields(i).DataType();
  }
  q.Close();
  for (auto& row : checker.Query("select COLUMN_NAME, COLUMN_TYPE from information_schema.COLUMNS where "
                                 "TABLE_SCHEMA = '" + database + "' and TABLE_NAME = '" + table + "'"))
    s.FieldDBTypes.SetValue(*row[0], *row[1]);
}

// Begins the work of w (a MySQL writer whose BeforeWork ran) again as on a
// server that keeps no prepared transaction (a cluster's node): a lost
// commit is then decided by a look-up where one can tell, else its rows are
// perhaps committed. node receives the table's facts and must outlive the
// work.
inline void AsOnANodeWithoutTwoPhase(TUniDBWriter& w, TDestTableInfo& node) {
  auto& m = dynamic_cast<TMysqlWriter&>(w);
  node = m.DestTable();
  node.ClusterReplicated = true;
  w.Executor()->SetDestTable(&node);
  m.CommitDecider().Begin(*w.Connection(), &node, w.GetFieldNames(), w.SqlCreator(), m.Inserts(),
                          w.Executor()->WritePlan().RunAgain, w.DecideSeconds(),
                          [&w](const std::string& line) { w.Notice(line); });
  w.Executor()->BeforeWork();
}

// The writer the factory makes on logon, null when it is no database writer.
inline std::unique_ptr<TUniDBWriter> FactoryWriter(TUniConnection& logon) {
  TDBConvertObjectFactory f;
  f.SetConnection(&logon);
  std::unique_ptr<TDataWriter> w = f.CreateWriter();
  return std::unique_ptr<TUniDBWriter>(dynamic_cast<TUniDBWriter*>(w.release()));
}

}  // namespace WriterTestRuns
