#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SessionFixtures.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UBatchOutputer.h"
#include "UConvertSessionExecutor.h"
#include "UDBExportSettings.h"
#include "UProgressConvertOutputer.h"
#include "ULogConvertOutputer.h"
#include "ULogFileUtils.h"
#include "UPaths.h"
#include "URegex.h"
#include "URowsRejected.h"
#include "USysUtils.h"

namespace {
// What the writer should do wrong, shared by every writer a test makes.
struct TFaults {
  std::string FailWriteOn;   // Write raises for a row whose first value is this
  std::vector<int64_t> FailNewRowAt;  // NewRow raises at these rows (1-based, counted over the run)
  bool FailAfterWork = false;
  // A failing Write or AfterWork undoes this many rows written before it,
  // as a row-by-row database writer whose transaction is lost does.
  int64_t UndoOnFailure = 0;
  std::function<void()> OnWrite;  // called after each written row
  std::function<void(TDataWriter&)> InWrite;  // called by each written row's Write, with the writer
  bool Batch = false;  // rows are written when the batch is flushed
  bool FailFlush = false;  // the flush rejects every row of the batch
  std::function<void()> OnNewRow;  // called before each row is begun
  int64_t NewRows = 0;
  // Rows whose first value is one of these are told perhaps committed: at
  // their Write, at the flush of their batch, or, with PerhapsAtAfterWork,
  // at AfterWork.
  std::vector<std::string> Perhaps;
  bool PerhapsAtAfterWork = false;
  std::string PerhapsTransaction;  // the prepared transaction said to hold them
  int BeforeWork = 0, AfterWork = 0;
  std::vector<std::vector<std::string>> Written;
};
TFaults GFaults;

class TFaultyWriter : public TMemoryWriter {
public:
  void BeforeWork() override {
    ++GFaults.BeforeWork;
    FRow = 0;
  }
  void AfterWork() override {
    ++GFaults.AfterWork;
    TellPerhaps(FHeld);
    if (GFaults.FailAfterWork) {
      Undo();
      Fail("commit failed");
    }
  }
  bool IsBatchWriter() override { return GFaults.Batch; }
  void FlushBatch() override {
    if (GFaults.FailFlush && !FBuffered.empty()) {
      // Named the way the database writers name their rows.
      std::vector<int64_t> rows;
      std::string text, numbers;
      for (const auto& row : FBuffered) {
        const int64_t k = static_cast<int64_t>(rows.size());
        rows.push_back(k);
        numbers += " " + std::to_string(RowNumbering() ? RowNumbering()(k) : k);
        text += "\"" + row.at(0) + "\"\r\n";
      }
      FBuffered.clear();
      FBufferedNumbers.clear();
      FRow = 0;
      throw ERowsRejected("Write error at index: " + numbers, std::move(rows), std::move(text), "At: 0, rejected");
    }
    std::vector<std::pair<int64_t, std::vector<std::string>>> perhaps;
    for (size_t k = 0; k < FBuffered.size(); ++k) {
      if (IsPerhaps(FBuffered[k]))
        perhaps.emplace_back(FBufferedNumbers[k], FBuffered[k]);
      else
        GFaults.Written.push_back(FBuffered[k]);
    }
    FBuffered.clear();
    FBufferedNumbers.clear();
    FRow = 0;
    TellPerhaps(perhaps);
  }
  void NewRow() override {
    ++GFaults.NewRows;
    if (GFaults.OnNewRow) GFaults.OnNewRow();
    for (int64_t at : GFaults.FailNewRowAt)
      if (GFaults.NewRows == at) throw Exception("connection lost");
    TMemoryWriter::NewRow();
  }
  void Write() override {
    const int64_t row = FRow++;
    if (!GFaults.FailWriteOn.empty() && Rows.back().at(0) == GFaults.FailWriteOn) {
      Undo();
      Fail("bad row");
    }
    if (GFaults.Batch) {
      FBuffered.push_back(Rows.back());
      FBufferedNumbers.push_back(row);
      return;
    }
    if (IsPerhaps(Rows.back())) {
      FHeld.emplace_back(row, Rows.back());
      if (!GFaults.PerhapsAtAfterWork) TellPerhaps(FHeld);
      return;
    }
    GFaults.Written.push_back(Rows.back());
    if (GFaults.OnWrite) GFaults.OnWrite();
    if (GFaults.InWrite) GFaults.InWrite(*this);
  }

private:
  static bool IsPerhaps(const std::vector<std::string>& row) {
    return std::find(GFaults.Perhaps.begin(), GFaults.Perhaps.end(), row.at(0)) != GFaults.Perhaps.end();
  }
  // Tells the rows as perhaps committed, as a writer whose commit answer
  // was lost does, and forgets them.
  void TellPerhaps(std::vector<std::pair<int64_t, std::vector<std::string>>>& rows) {
    if (rows.empty()) return;
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;
    for (const auto& [number, values] : rows) {
      numbers.push_back(number);
      std::string line;
      for (const std::string& v : values) line += (line.empty() ? "\"" : ",\"") + v + "\"";
      texts.push_back(line + "\r\n");
    }
    rows.clear();
    TellPerhapsCommitted(numbers, texts, "the answer to the commit was lost", GFaults.PerhapsTransaction);
  }
  int64_t FRow = 0;
  std::vector<int64_t> FBufferedNumbers;
  std::vector<std::pair<int64_t, std::vector<std::string>>> FHeld;
  void Undo() {
    FUndone.clear();
    FUndoneText.clear();
    for (int64_t k = 0; k < GFaults.UndoOnFailure && !GFaults.Written.empty(); ++k) {
      std::string line;
      for (const std::string& v : GFaults.Written.back()) line += (line.empty() ? "\"" : ",\"") + v + "\"";
      FUndoneText.insert(0, line + "\r\n");
      GFaults.Written.pop_back();
      FUndone.push_back(static_cast<int64_t>(GFaults.Written.size()));
    }
  }
  // Raises the failure with the rows Undo took back, as the database
  // writers do.
  [[noreturn]] void Fail(const std::string& message) {
    if (FUndone.empty()) throw Exception(message);
    throw ERowsRejected(message, std::move(FUndone), std::move(FUndoneText), std::string());
  }
  std::vector<int64_t> FUndone;
  std::string FUndoneText;
  std::vector<std::vector<std::string>> FBuffered;
};

class TFaultyDestOptions : public TMemoryDestOptions {
public:
  void CreateDataWriter() override {
    auto writer = std::make_unique<TFaultyWriter>();
    writer->FieldNames = DestFieldNames;
    SetOwnedDataWriter(std::move(writer));
  }
};

class TRecordingBatch : public TBatchOutputer {
public:
  std::vector<std::string> Calls;
  void SetItemName(const std::string& n) override { Calls.push_back("name " + ExtractFileName(n)); }
  void SetItemStatus(TItemStatus s) override { Calls.push_back("status " + ItemStatusText(s)); }
  void SetItemRecords(int64_t n) override { Calls.push_back("records " + std::to_string(n)); }
  void SetItemDescription(const std::string&) override {}
  void Start(TConvertSessionExecutor*) override { Calls.push_back("start"); }
  void SetItemCount(int64_t n) override { Calls.push_back("count " + std::to_string(n)); }
  void SetTotalRecords(int64_t n) override { Calls.push_back("total " + std::to_string(n)); }
  void AddMessage(const std::string&) override {}
};

// The log's lines without their time stamps.
std::vector<std::string> LogLines(const std::string& file) {
  TStringList lines;
  lines.SetText(ReadWholeFile(file));
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const size_t at = l.find("] ");
    out.push_back(l.starts_with("[") && at != std::string::npos ? l.substr(at + 2) : l);
  }
  return out;
}

class RunEngine : public ::testing::Test {
protected:
  void SetUp() override {
    GFaults = TFaults();
    setenv("XDG_DATA_HOME", FDir.Path().c_str(), 1);
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(TDestOptionsKind::Table,
                                                           [] { return NewModel<TFaultyDestOptions>(); });
    TDBExportSettings::SetNotCreateEmptyExportFile(false);
  }
  void TearDown() override { TDBExportSettings::SetNotCreateEmptyExportFile(false); }

  // Runs the session with a log outputer and a batch outputer.
  bool Run(TConvertSession& session) {
    DeleteFile(FDir.File("run.log"));
    TLogConvertOutputer outputer;
    outputer.SetLogFileName(FDir.File("run.log"));
    FExecutor.SetSession(&session);
    FExecutor.SetOutputer(&outputer)->SetBatchOutputer(&FBatch);
    const bool ok = FExecutor.Execute();
    FLog = LogLines(FDir.File("run.log"));
    return ok;
  }
  static std::string JoinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
  bool HasLine(const std::string& line) const {
    return std::find(FLog.begin(), FLog.end(), line) != FLog.end();
  }
  std::unique_ptr<TConvertSession> FolderSession(const std::vector<std::pair<std::string, int>>& files,
                                                 TSessionTestSetup& setup) {
    ForceDirectories(FDir.File("in"));
    for (const auto& [name, rows] : files) {
      std::string text = "a,b\r\n";
      for (int r = 1; r <= rows; ++r) text += name.substr(0, 1) + std::to_string(r) + ",x\r\n";
      WriteWholeFile(FDir.File("in/" + name), text);
    }
    auto session = setup.Factory->NewSessionFromFile(
        WriteFolderSession(FDir, FDir.File("in"), "DestFields=a|b\r\nErrorsToAllow=0\r\n"));
    return session;
  }

  TTempDir FDir;
  TSessionTestSetup FSetup;
  TConvertSessionExecutor FExecutor;
  TRecordingBatch FBatch;
  std::vector<std::string> FLog;
};
}  // namespace

TEST_F(RunEngine, ErrorCapStopsAfterOneMoreErrorThanAllowed) {
  const struct { int64_t allowed; int64_t errors; int64_t written; } cases[] = {
      {3, 4, 0}, {0, 10, 0}, {-1, 10, 0}, {20, 10, 0},
  };
  for (const auto& c : cases) {
    GFaults = TFaults();
    GFaults.FailWriteOn = "*";  // every row: the first value of every row is "*"
    const std::string data = FDir.File("all_bad.csv");
    std::string text = "a,b\r\n";
    for (int r = 0; r < 10; ++r) text += "*,x\r\n";
    WriteWholeFile(data, text);
    auto session = NewOneFileSession(FSetup, data);
    session->Misc().ErrorsToAllow = c.allowed;
    Run(*session);
    const TConvertStatus& s = FExecutor.Converter().Status();
    EXPECT_EQ(s.ErrorRows, c.errors) << c.allowed;
    EXPECT_EQ(s.ConvertedRows, 0) << c.allowed;
    // The fourth error row ends the item with six records left.
    EXPECT_EQ(HasLine("Maxinum error count (3) exceeded. 6 records were not written."), c.allowed == 3);
    EXPECT_FALSE(FExecutor.AllSucceeded());
    // Every rejected row is in the rejected-rows file, after its header.
    TStringList bad;
    bad.SetText(ReadWholeFile(GetAppDataDir() + "all_bad_bad.txt"));
    EXPECT_EQ(bad.Count(), c.errors + 1) << c.allowed;
  }
}

// The limit's line appears only where the limit ends an item with records
// of the source left, and says how many: not when the row that passes it is
// the last one, nor when the rows come back from a batch or a final commit
// after the loop (every row was written or rejected).
TEST_F(RunEngine, TheErrorLimitIsToldOnlyWhereItLeavesRecordsUnwritten) {
  const struct {
    const char* Name;
    const char* FirstValue;  // of every row
    int64_t Allowed;
    bool Passed;
    const char* Line;  // the limit's, or empty
    std::function<void()> Fault;
  } cases[] = {
      {"a row before the last", "*", 2, true, "Maxinum error count (2) exceeded. 1 record was not written.",
       [] { GFaults.FailWriteOn = "*"; }},
      {"its last row", "*", 3, true, "", [] { GFaults.FailWriteOn = "*"; }},
      {"a batch flush", "r", 2, true, "", [] { GFaults.Batch = true, GFaults.FailFlush = true; }},
      {"the final commit", "r", 2, true, "", [] { GFaults.FailAfterWork = true, GFaults.UndoOnFailure = 3; }},
      {"under the limit", "r", 4, false, "", [] { GFaults.Batch = true, GFaults.FailFlush = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    GFaults = TFaults();
    c.Fault();
    const std::string data = FDir.File("limit.csv");
    std::string text = "a,b\r\n";
    for (int r = 1; r <= 4; ++r) text += c.FirstValue + std::string(",") + std::to_string(r) + "\r\n";
    WriteWholeFile(data, text);
    auto session = NewOneFileSession(FSetup, data);
    session->Misc().ErrorsToAllow = c.Allowed;
    Run(*session);
    EXPECT_EQ(FExecutor.Converter().Status().ErrorRows > c.Allowed, c.Passed);
    const auto limitLines = std::count_if(FLog.begin(), FLog.end(), [](const std::string& line) {
      return line.starts_with("Maxinum error count (");
    });
    EXPECT_EQ(limitLines, *c.Line ? 1 : 0) << ::testing::PrintToString(FLog);
    if (*c.Line) {
      EXPECT_TRUE(HasLine(c.Line)) << ::testing::PrintToString(FLog);
    }
  }
}

// Records short of values are loaded padded (a broken line becomes a row of
// blanks): the item's log says how many and where the first one is.
TEST_F(RunEngine, PaddedRecordsAreCountedInTheLog) {
  const std::string data = FDir.File("short.csv");
  WriteWholeFile(data, "a,b,c\r\n1,2,3\r\n4,5\r\n6,7,8\r\n9\r\n10,11,\r\n");
  auto session = NewOneFileSession(FSetup, data);
  session->Misc().ErrorsToAllow = 0;
  Run(*session);
  EXPECT_TRUE(HasLine("2 records had fewer values than the 3 columns and were padded with empty values; "
                      "the first is on line 3."))
      << ::testing::PrintToString(FLog);
  ASSERT_EQ(GFaults.Written.size(), 5u);
  EXPECT_EQ(GFaults.Written[3], (std::vector<std::string>{"9", ""}));  // the destination's two columns

  WriteCsv(data, "a,b,c", 3, 3);
  auto whole = NewOneFileSession(FSetup, data);
  Run(*whole);
  for (const std::string& line : FLog) EXPECT_EQ(line.find("padded"), std::string::npos) << line;
}

// A row error names the line of the file and the column by its place as the
// user counts it (1 for the first) and its name; the closing note names the
// last record of the file, not one past it.
TEST_F(RunEngine, RowErrorsCountLinesRecordsAndColumnsAsTheUserDoes) {
  const std::string data = FDir.File("count.csv");
  WriteCsv(data, "a,b", 200, 2);
  auto session = NewOneFileSession(FSetup, data);
  session->Misc().ErrorsToAllow = 0;
  GFaults.FailWriteOn = "r200a";
  Run(*session);
  EXPECT_TRUE(HasLine("Write Data Error, at:  Line 201")) << ::testing::PrintToString(FLog);
  EXPECT_TRUE(HasLine("Col: 1 [a]  Value: r200a  Length: 5")) << ::testing::PrintToString(FLog);
  EXPECT_TRUE(HasLine("Col: 2 [b]  Value: r200b  Length: 5")) << ::testing::PrintToString(FLog);
  const std::string note = "On record index 200, Please see the Bad File: ";
  EXPECT_NE(std::find_if(FLog.begin(), FLog.end(), [&](const std::string& l) { return l.starts_with(note); }),
            FLog.end())
      << ::testing::PrintToString(FLog);
}

// A writer names the rows it rejects by the records of the file, also when
// records before them never reached it.
TEST_F(RunEngine, AWritersRowsAreNamedByTheirRecords) {
  const std::string data = FDir.File("numbers.csv");
  WriteWholeFile(data, "a,b\r\nr1a,1\r\nr2a,2,extra\r\nr3a,3\r\nr4a,4\r\n");
  auto session = NewOneFileSession(FSetup, data);
  session->Misc().ErrorsToAllow = 0;
  GFaults.Batch = true;
  GFaults.FailFlush = true;
  Run(*session);
  EXPECT_TRUE(HasLine("Write error at index:  1 3 4")) << ::testing::PrintToString(FLog);
}

TEST_F(RunEngine, OneFileRunWritesEveryRowAndTheTotals) {
  const std::string data = FDir.File("sales.csv");
  WriteCsv(data, "a,b", 5, 2);
  auto session = NewOneFileSession(FSetup, data);
  GFaults.FailWriteOn = "r3a";
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(GFaults.Written.size(), 4u);
  EXPECT_EQ(GFaults.BeforeWork, 1);
  EXPECT_EQ(GFaults.AfterWork, 1);
  // No per-type totals for one item; the bad row is the only line of its file.
  ASSERT_GE(FLog.size(), 3u);
  EXPECT_EQ(FLog[FLog.size() - 2], "Total Convert Records: 4");
  EXPECT_EQ(FLog.back(), "End Convert");
  EXPECT_FALSE(HasLine("Total 1 files"));
  EXPECT_TRUE(TRegex(R"(^4 records    Elapsed: \d\d:\d\d:\d\d\.\d{3}\.  1 rows can not convert\.$)")
                  .IsMatch(FLog[FLog.size() - 3]));
  EXPECT_EQ(ReadWholeFile(GetAppDataDir() + "sales_bad.txt"), "\xEF\xBB\xBF\"a\",\"b\"\r\n\"r3a\",\"r3b\"\r\n");
  EXPECT_EQ(FBatch.Calls, (std::vector<std::string>{"start", "count 1", "name sales.csv", "status Partly",
                                                    "records 4", "total 4"}));
}

// The run page's bar after the run: full with "100 %" when the source was
// read to its end, rejected rows or not; where the run was when it was
// stopped or the error cap ended it, a stop saying so.
TEST_F(RunEngine, TheBarIsFullOnlyWhenTheSourceWasReadToItsEnd) {
  class TView : public TProgressView {
  public:
    void SetBarMaximum(int64_t n) override { Max = n; }
    int64_t BarMaximum() const override { return Max; }
    void SetBarPosition(int64_t n) override { Pos = n; }
    void SetText(const std::string& t) override { Label = t; }
    std::string Text() const override { return Label; }
    void SetNotice(const std::string& t) override { Notice = t; }
    void SetPercent(const std::string& t) override { Percent = t; }
    int64_t Max = 0, Pos = 0;
    std::string Label, Notice, Percent;
  };
  struct TCase {
    const char* Name;
    std::function<void(TConvertSession&)> Arrange;
    int64_t Pos;  // of a bar of 200
    const char* Percent;
    const char* Notice;
    bool ReachedEnd, Stopped;
  };
  const TCase cases[] = {
      {"every row written", [](TConvertSession&) {}, 200, "100 %", "", true, false},
      {"rows rejected",
       [](TConvertSession& session) {
         GFaults.FailWriteOn = "bad";
         session.Misc().ErrorsToAllow = 0;  // no cap
       },
       200, "100 %", "Error, please see log.    ", true, false},
      {"stopped",
       [this](TConvertSession&) {
         GFaults.OnWrite = [this] {
           if (GFaults.Written.size() == 50) FExecutor.Stop();
         };
       },
       50, "25 %", "Stopped    ", false, true},
      {"error cap",
       [](TConvertSession& session) {
         GFaults.FailWriteOn = "bad";
         session.Misc().ErrorsToAllow = 1;
       },
       158, "79 %", "Error, please see log.    Maxinum error count (1) exceeded. 40 records were not written.", false,
       false},
  };
  // Rows 7 and 160 begin with "bad".
  std::string text = "a,b\r\n";
  for (int r = 1; r <= 200; ++r)
    text += (r == 7 || r == 160 ? std::string("bad") : "r" + std::to_string(r) + "a") + ",x\r\n";
  const std::string data = FDir.File("rows.csv");
  WriteWholeFile(data, text);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    GFaults = TFaults();
    auto session = NewOneFileSession(FSetup, data);
    c.Arrange(*session);
    TView view;
    TProgressConvertOutputer outputer;
    outputer.Setup(&view, nullptr);
    FExecutor.SetSession(session.get());
    FExecutor.SetOutputer(&outputer)->SetBatchOutputer(nullptr);
    FExecutor.Execute();
    const TConvertStatus& s = FExecutor.Converter().Status();
    EXPECT_EQ(s.ReachedEnd, c.ReachedEnd);
    EXPECT_EQ(s.Stopped, c.Stopped);
    EXPECT_EQ(view.Max, 200);
    EXPECT_EQ(view.Pos, c.Pos);
    EXPECT_EQ(view.Percent, c.Percent);
    EXPECT_EQ(view.Notice, c.Notice);
  }
}

TEST_F(RunEngine, PartRunConvertsExactlyItsRows) {
  const std::string data = FDir.File("many.csv");
  WriteCsv(data, "a,b", 20, 2);
  auto session = NewOneFileSession(FSetup, data);
  session->RowsSelect().LoadRowsType = "part";
  session->RowsSelect().SkipRows = 5;
  session->RowsSelect().LoadRows = 3;
  EXPECT_TRUE(Run(*session));
  ASSERT_EQ(GFaults.Written.size(), 3u);
  EXPECT_EQ(GFaults.Written.front().at(0), "r6a");
  EXPECT_TRUE(FExecutor.AllSucceeded());
}

TEST_F(RunEngine, StopInTheFirstOfThreeItemsEndsTheWriterOnce) {
  auto session = FolderSession({{"a.csv", 5}, {"b.csv", 5}, {"c.csv", 5}}, FSetup);
  GFaults.OnWrite = [&] {
    if (GFaults.Written.size() == 2) FExecutor.Stop();
  };
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(GFaults.Written.size(), 2u);
  EXPECT_EQ(GFaults.BeforeWork, 1);
  EXPECT_EQ(GFaults.AfterWork, 1);
  EXPECT_TRUE(HasLine("Stopped"));
  EXPECT_TRUE(HasLine("Total 3 files"));
  EXPECT_TRUE(HasLine("Converted 1 files"));
  EXPECT_TRUE(HasLine("Failed (partly) 1 files"));
  EXPECT_FALSE(FExecutor.AllSucceeded());
}

// What a writer tells of its work (a session lost, rows that may not have
// been committed) reaches the run's log file; and while it waits for its
// destination, its wait check lets the interface handle its messages, where
// the user presses Stop, and tells it the run was stopped.
TEST_F(RunEngine, AWritersNoticesReachTheLogAndItsWaitsSeeAStop) {
  auto session = FolderSession({{"a.csv", 5}}, FSetup);
  TScopedAppHooks hooks;
  int pumps = 0;
  hooks->ProcessMessages = [&] {
    if (++pumps == 3) FExecutor.Stop();
  };
  bool sawStop = false;
  GFaults.InWrite = [&](TDataWriter& w) {
    if (GFaults.Written.size() != 2) return;
    ASSERT_TRUE(w.NoticeOutput());
    w.NoticeOutput()("Warning: Write session 2 was lost (no answer in time).", false);
    w.NoticeOutput()("The last 3 rows written may not have been committed.", true);
    ASSERT_TRUE(w.WaitCheck());
    for (int i = 0; i < 10 && !sawStop; ++i) sawStop = w.WaitCheck()();
  };
  EXPECT_TRUE(Run(*session));
  EXPECT_TRUE(HasLine("Warning: Write session 2 was lost (no answer in time).")) << JoinLines(FLog);
  EXPECT_TRUE(HasLine("The last 3 rows written may not have been committed.")) << JoinLines(FLog);
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(GFaults.Written.size(), 2u);
  EXPECT_TRUE(HasLine("Stopped"));
}

TEST_F(RunEngine, FailingFirstAndLastItemsStillEndTheWriterOnce) {
  // The first and the last file lose the connection inside their record
  // loops: the first at its first row, the last at its second.
  auto session = FolderSession({{"1.csv", 3}, {"2.csv", 3}, {"3.csv", 3}}, FSetup);
  GFaults.FailNewRowAt = {1, 6};
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(GFaults.Written.size(), 4u);
  EXPECT_EQ(GFaults.BeforeWork, 1);
  EXPECT_EQ(GFaults.AfterWork, 1);
  ASSERT_GE(FLog.size(), 9u);
  const std::vector<std::string> tail(FLog.end() - 9, FLog.end());
  // The row the last file wrote before it failed is in the total.
  EXPECT_EQ(tail, (std::vector<std::string>{"Total Convert Records: 4", "End Convert", "Total 3 files",
                                            "Converted 3 files", "Succeeded 1 files", "Failed (partly) 2 files",
                                            "Failed (partly) files:", FDir.File("in/1.csv"), FDir.File("in/3.csv")}));
  EXPECT_TRUE(HasLine("ConvertSessionExecutor.Convert GridDataConverter.Execute Exception"));
  EXPECT_TRUE(HasLine("connection lost"));
  EXPECT_FALSE(FExecutor.AllSucceeded());
}

TEST_F(RunEngine, RowsBufferedBeforeAnItemFailsAreWrittenWithThatItem) {
  // A batch writer holds rows until its batch is flushed. The rows read
  // before an item fails go in when it fails, as the batches before them
  // did: in the last item (they were dropped) as in any other (they went
  // in with the next item).
  for (bool last : {true, false}) {
    SCOPED_TRACE(last);
    GFaults = TFaults();
    GFaults.Batch = true;
    GFaults.FailNewRowAt = {4};
    size_t writtenBeforeTheNextItem = 0;
    GFaults.OnNewRow = [&] {
      if (GFaults.NewRows == 5) writtenBeforeTheNextItem = GFaults.Written.size();
    };
    std::unique_ptr<TConvertSession> session;
    if (last) {
      WriteCsv(FDir.File("c.csv"), "a,b", 5, 2);
      session = NewOneFileSession(FSetup, FDir.File("c.csv"));
    } else {
      session = FolderSession({{"1.csv", 5}, {"2.csv", 2}}, FSetup);
    }
    Run(*session);
    EXPECT_FALSE(FExecutor.AllSucceeded());
    EXPECT_TRUE(HasLine("connection lost"));
    ASSERT_EQ(GFaults.Written.size(), last ? 3u : 5u);
    EXPECT_EQ(GFaults.Written[2].at(0), last ? "r3a" : "13");
    if (!last) {
      EXPECT_EQ(writtenBeforeTheNextItem, 3u);
    }
  }
}

TEST_F(RunEngine, RowsABatchRejectsAtItsFlushAreCountedAndKept) {
  const std::string data = FDir.File("flush.csv");
  WriteCsv(data, "a,b", 2, 2);
  auto session = NewOneFileSession(FSetup, data);
  GFaults.Batch = true;
  GFaults.FailFlush = true;
  Run(*session);
  EXPECT_TRUE(GFaults.Written.empty());
  EXPECT_TRUE(TRegex(R"(^0 records    Elapsed: \S+\.  2 rows can not convert\.$)").IsMatch(FLog[FLog.size() - 3]))
      << FLog[FLog.size() - 3];
  EXPECT_EQ(ReadWholeFile(GetAppDataDir() + "flush_bad.txt"), "\xEF\xBB\xBF\"a\",\"b\"\r\n\"r1a\"\r\n\"r2a\"\r\n");
  EXPECT_TRUE(HasLine("Write error at index:  1 2")) << ::testing::PrintToString(FLog);
  EXPECT_FALSE(FExecutor.AllSucceeded());
}

TEST_F(RunEngine, FailedFinalCommitIsNeverSuccess) {
  const std::string data = FDir.File("c.csv");
  WriteCsv(data, "a,b", 3, 2);
  auto session = NewOneFileSession(FSetup, data);
  GFaults.FailAfterWork = true;
  Run(*session);
  EXPECT_EQ(GFaults.AfterWork, 1);
  EXPECT_FALSE(FExecutor.AllSucceeded());
  EXPECT_NE(std::find(FBatch.Calls.begin(), FBatch.Calls.end(), "status Partly"), FBatch.Calls.end());
}

TEST_F(RunEngine, RowsALostTransactionUndidAreRejected) {
  // Row 4 fails and takes rows 2 and 3 with it; row 5 is written.
  const std::string data = FDir.File("lost.csv");
  WriteCsv(data, "a,b", 5, 2);
  auto session = NewOneFileSession(FSetup, data);
  GFaults.FailWriteOn = "r4a";
  GFaults.UndoOnFailure = 2;
  Run(*session);
  ASSERT_EQ(GFaults.Written.size(), 2u);
  EXPECT_TRUE(TRegex(R"(^2 records    Elapsed: \S+\.  3 rows can not convert\.$)").IsMatch(FLog[FLog.size() - 3]))
      << FLog[FLog.size() - 3];
  EXPECT_EQ(ReadWholeFile(GetAppDataDir() + "lost_bad.txt"),
            "\xEF\xBB\xBF\"a\",\"b\"\r\n\"r2a\",\"r2b\"\r\n\"r3a\",\"r3b\"\r\n\"r4a\",\"r4b\"\r\n");
  EXPECT_FALSE(FExecutor.AllSucceeded());
}

TEST_F(RunEngine, RowsAFailedFinalCommitUndidAreRejected) {
  const std::string data = FDir.File("end.csv");
  WriteCsv(data, "a,b", 3, 2);
  auto session = NewOneFileSession(FSetup, data);
  GFaults.FailAfterWork = true;
  GFaults.UndoOnFailure = 2;
  Run(*session);
  EXPECT_EQ(ReadWholeFile(GetAppDataDir() + "end_bad.txt"),
            "\xEF\xBB\xBF\"a\",\"b\"\r\n\"r2a\",\"r2b\"\r\n\"r3a\",\"r3b\"\r\n");
  EXPECT_NE(std::find(FBatch.Calls.begin(), FBatch.Calls.end(), "records 1"), FBatch.Calls.end())
      << ::testing::PrintToString(FBatch.Calls);
  EXPECT_FALSE(FExecutor.AllSucceeded());
}

TEST_F(RunEngine, SkippedEmptyItemReportsNoRowsOfThePreviousItem) {
  TDBExportSettings::SetNotCreateEmptyExportFile(true);
  auto session = FolderSession({{"a.csv", 4}, {"b.csv", 0}}, FSetup);
  EXPECT_TRUE(Run(*session));
  EXPECT_EQ(FBatch.Calls, (std::vector<std::string>{"start", "count 2", "name a.csv", "status Success", "records 4",
                                                    "name b.csv", "status Success", "records 0", "total 4"}));
}

// Rows whose outcome the writer could not find out are named in the log, a
// line per run of consecutive records with the lines on which they begin,
// and kept in a file beside the rejected-rows file; they are neither
// written nor rejected rows, and the item is not a success.
TEST_F(RunEngine, RowsPerhapsCommittedAreNamedByTheirLinesAndKeptApart) {
  const std::string data = FDir.File("pc.csv");
  // Record 3 spans lines 4 and 5; record 5 has a value too many and is
  // rejected as it is read, without reaching the writer.
  WriteWholeFile(data,
                 "a,b\r\nr1a,x\r\nr2a,x\r\nr3a,\"x\r\ny\"\r\nr4a,x\r\nbad,x,extra\r\nr6a,x\r\nr7a,x\r\nr8a,x\r\n");
  auto session = NewOneFileSession(FSetup, data);
  TxtSource(*session).SetMultiLine(true);
  GFaults.Batch = true;
  GFaults.Perhaps = {"r2a", "r3a", "r4a", "r6a", "r8a"};
  GFaults.PerhapsTransaction = "tabulon.h.7.0a1b2c3d.4";
  Run(*session);
  ASSERT_EQ(GFaults.Written.size(), 2u);
  EXPECT_EQ(GFaults.Written[1].at(0), "r7a");
  const std::string file = GetAppDataDir() + "pc_perhaps_committed.txt";
  EXPECT_TRUE(HasLine("Perhaps committed: 5 rows whose outcome is not known (the answer to the commit was lost); "
                      "the prepared transaction 'tabulon.h.7.0a1b2c3d.4' holds them; not written again, kept in \"" +
                      file + "\"."))
      << ::testing::PrintToString(FLog);
  EXPECT_TRUE(HasLine("Perhaps committed: records 2 to 4, beginning on lines 3 to 6."));
  EXPECT_TRUE(HasLine("Perhaps committed: record 6, beginning on line 8."));
  EXPECT_TRUE(HasLine("Perhaps committed: record 8, beginning on line 10."));
  // Each row names the transaction that holds it, last.
  EXPECT_EQ(ReadWholeFile(file), "\xEF\xBB\xBF\"a\",\"b\",\"transaction\"\r\n"
                                 "\"r2a\",\"x\",\"tabulon.h.7.0a1b2c3d.4\"\r\n"
                                 "\"r3a\",\"x\r\ny\",\"tabulon.h.7.0a1b2c3d.4\"\r\n"
                                 "\"r4a\",\"x\",\"tabulon.h.7.0a1b2c3d.4\"\r\n"
                                 "\"r6a\",\"x\",\"tabulon.h.7.0a1b2c3d.4\"\r\n"
                                 "\"r8a\",\"x\",\"tabulon.h.7.0a1b2c3d.4\"\r\n");
  // Only the row refused as it was read is a rejected row.
  EXPECT_EQ(ReadWholeFile(GetAppDataDir() + "pc_bad.txt"), "\xEF\xBB\xBF\"a\",\"b\"\r\n\"bad\",\"x\",\"extra\"\r\n");
  const TConvertStatus& s = FExecutor.Converter().Status();
  EXPECT_EQ(s.ConvertedRows, 2);
  EXPECT_EQ(s.ErrorRows, 1);
  EXPECT_EQ(s.PerhapsCommittedRows, 5);
  EXPECT_TRUE(HasLine("Total Convert Records: 2"));
  EXPECT_TRUE(TRegex(R"(^2 records    Elapsed: \S+\.  1 rows can not convert\.  5 rows perhaps committed\.$)")
                  .IsMatch(FLog[FLog.size() - 3]))
      << FLog[FLog.size() - 3];
  EXPECT_EQ(FBatch.Calls, (std::vector<std::string>{"start", "count 1", "name pc.csv", "status Partly", "records 2",
                                                    "total 2"}));
  EXPECT_FALSE(FExecutor.AllSucceeded());
}

// A writer that numbers its rows on across the items of a folder (it is
// flushed by none) may tell rows of an earlier item at its end of work:
// they are named with their own file, and counted out of the run's total.
TEST_F(RunEngine, RowsPerhapsCommittedOfAnEarlierItemNameTheirFile) {
  auto session = FolderSession({{"a.csv", 3}, {"b.csv", 3}}, FSetup);
  GFaults.Perhaps = {"a2", "b1", "b2"};
  GFaults.PerhapsAtAfterWork = true;
  Run(*session);
  EXPECT_EQ(GFaults.AfterWork, 1);
  EXPECT_EQ(GFaults.Written.size(), 3u);
  const auto line = std::find_if(FLog.begin(), FLog.end(), [](const std::string& l) {
    return l.starts_with("Perhaps committed: record 2, beginning on line 3, ");
  });
  ASSERT_NE(line, FLog.end()) << ::testing::PrintToString(FLog);
  EXPECT_NE(line->find(FDir.File("in/a.csv")), std::string::npos) << *line;
  EXPECT_TRUE(HasLine("Perhaps committed: records 1 to 2, beginning on lines 2 to 3."))
      << ::testing::PrintToString(FLog);
  EXPECT_TRUE(HasLine("Total Convert Records: 3"));
  EXPECT_TRUE(HasLine("Failed (partly) 1 files"));
  EXPECT_FALSE(FExecutor.AllSucceeded());
}

// A run whose writer tells no such row leaves no such file, and one of an
// earlier run is kept as a backup, so that the file only holds the rows of
// the latest run.
TEST_F(RunEngine, NoPerhapsCommittedFileWithoutSuchRows) {
  const std::string data = FDir.File("clean.csv");
  WriteCsv(data, "a,b", 3, 2);
  const std::string file = GetAppDataDir() + "clean_perhaps_committed.txt";
  ForceDirectories(GetAppDataDir());
  WriteWholeFile(file, "old");
  auto session = NewOneFileSession(FSetup, data);
  EXPECT_TRUE(Run(*session));
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(ReadWholeFile(file + ".bak"), "old");
  EXPECT_TRUE(FExecutor.AllSucceeded());
}

// A run stopped in the first item of a folder ends its writer's work after
// the items: rows told then are named by their values and taken out of the
// total.
TEST_F(RunEngine, RowsPerhapsCommittedAtTheEndOfAStoppedRunAreOutOfTheTotal) {
  auto session = FolderSession({{"a.csv", 3}, {"b.csv", 3}}, FSetup);
  GFaults.Perhaps = {"a1"};
  GFaults.PerhapsAtAfterWork = true;
  GFaults.OnWrite = [&] {
    if (GFaults.Written.size() == 1) FExecutor.Stop();
  };
  Run(*session);
  EXPECT_EQ(GFaults.AfterWork, 1);
  ASSERT_EQ(GFaults.Written.size(), 1u);
  EXPECT_TRUE(HasLine("Perhaps committed: 1 row whose outcome is not known (the answer to the commit was lost); "
                      "not written again:"))
      << ::testing::PrintToString(FLog);
  EXPECT_TRUE(HasLine("Perhaps committed: \"a1\",\"x\""));
  EXPECT_TRUE(HasLine("Total Convert Records: 1"));
  EXPECT_FALSE(FExecutor.AllSucceeded());
}
