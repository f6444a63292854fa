/*
 * Drives the progress, log and batch outputers by hand and checks the exact text and numbers they
 * produce. A test attaches an outputer to a TConvertStatus, fills in the status fields and then
 * fires an event, so each field must be set before the call that reports it. Progress results land
 * in a fake view that just remembers what it was last given, while log results are read back from
 * a temporary file. The batch outputer and the progress monitor are called directly, without a
 * status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ULogConvertOutputer.h"
#include "UProgressBatchOutputer.h"
#include "UProgressConvertOutputer.h"
#include "URegex.h"

namespace {
// Plays both view roles, so one object can be passed for both arguments of Setup and the bar,
// label and lines are inspected together.
class TFakeView : public TProgressView, public TLinesView {
public:
  void SetBarMaximum(int64_t n) override { BarMax = n; }
  int64_t BarMaximum() const override { return BarMax; }
  void SetBarPosition(int64_t n) override {
    BarPos = n;
    ++Moves;
  }
  void SetText(const std::string& t) override { Label = t; }
  std::string Text() const override { return Label; }
  void SetNotice(const std::string& t) override { Notice = t; }
  void SetPercent(const std::string& t) override { Percent = t; }
  void AddLine(const std::string& l) override { Lines.push_back(l); }
  void ClearLines() override { Lines.clear(); }

  int64_t BarMax = 0, BarPos = 0, Moves = 0;
  std::string Label, Notice, Percent;
  std::vector<std::string> Lines;
};

// Used where a text holds elapsed times, which differ from run to run. Patterns carry their own ^
// and $ when the whole text must fit.
bool Matches(const std::string& pattern, const std::string& text) { return TRegex(pattern).IsMatch(text); }
}  // namespace

TEST(ProgressOutputer, StepForTotals) {
  // The pairs sit on the edges: 99 still steps by 1 and 100 by 10. 20001 gives 201, a hundredth
  // rounded up, whereas a hundredth of 250000 would be 2500 and 1000 is expected.
  const struct { int64_t total, step; } cases[] = {
      {-1, 1}, {50, 1}, {99, 1}, {100, 10}, {500, 10}, {5000, 100}, {20000, 200}, {20001, 201}, {250000, 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(TProgressConvertOutputer::StepFor(c.total), c.step) << c.total;
}

TEST(ProgressOutputer, RefreshesOnlyAtSteps) {
  TFakeView view;
  TConvertStatus status;
  TProgressConvertOutputer out;
  out.Setup(&view, &view);
  out.SetStatus(&status)->AttachStatus();
  status.TotalRows = 5000;
  status.Start();
  EXPECT_EQ(view.BarMax, 5000);
  // A total of 5000 steps by 100, so the bar moves at 100 and 200. Rows 201 to 250 fall short of
  // the next step, which leaves 200 of 5000, or 4 %.
  for (int64_t i = 1; i <= 250; ++i) {
    status.ConvertedRows = i;
    status.FireProgress();
  }
  EXPECT_EQ(view.BarPos, 200);
  EXPECT_EQ(view.Percent, "4 %");
  EXPECT_TRUE(Matches(R"(^200 records / 5000 records    Elapsed: \d\d:\d\d:\d\d    Remaining: \d\d:\d\d:\d\d$)",
                      view.Label))
      << view.Label;
}

TEST(ProgressOutputer, UnknownAndEstimatedTotals) {
  TFakeView view;
  TGUIProgressMonitor m;
  m.Setup(&view);
  // With a total of -1 the maximum stays one past the position (7 gives 8), so the bar never looks
  // full until SetFinalPosition closes the gap.
  m.SetMax(-1);
  m.SetPosition(7);
  EXPECT_EQ(view.BarMax, 8);
  EXPECT_EQ(view.BarPos, 7);
  // No total, no estimate of the time left.
  EXPECT_TRUE(Matches(R"(^7 records / > 7 records    Elapsed: \d\d:\d\d:\d\d$)", view.Label)) << view.Label;
  m.SetFinalPosition(9);
  EXPECT_EQ(view.BarMax, 9);

  m.SetMax(100);
  // An estimate is marked in the label but still yields a percentage, here 50 of 100.
  m.SetEstimated(true);
  m.SetPosition(50);
  EXPECT_NE(view.Label.find(" / 100 (estimated) records"), std::string::npos) << view.Label;
  EXPECT_EQ(view.Percent, "50 %");
}

TEST(ProgressOutputer, FinishSummaryAndNotice) {
  TFakeView view;
  TConvertStatus status;
  TProgressConvertOutputer out;
  out.Setup(&view, &view);
  out.SetStatus(&status)->AttachStatus();
  status.TotalRows = 10;
  status.Start();
  status.ConvertedRows = 7;
  status.ErrorRows = 3;
  status.ErrorText = "bad row";
  status.FireError();
  // Both descriptions go in before Finish, which builds the summary from them.
  status.SourceDescription = "From File: a.csv";
  status.DestDescription = "To Table: t";
  status.Finish();
  // One line comes from FireError and one from Finish.
  ASSERT_EQ(view.Lines.size(), 2u);
  EXPECT_EQ(view.Lines[0], "bad row");
  EXPECT_TRUE(Matches(R"(^7 records,    Elapsed: \d\d:\d\d:\d\d\.\d\d\d\.    From File: a\.csv,    To Table: t\.    3 rows can not convert\.$)",
                      view.Lines[1]))
      << view.Lines[1];
  EXPECT_EQ(view.Label, view.Lines[1]);
  EXPECT_EQ(view.Notice, "Error, please see log.    ");
}

TEST(LogOutputer, LinesInTheLogFile) {
  TConvertStatus status;
  TLogConvertOutputer quiet;
  quiet.SetStatus(&status)->AttachStatus();
  status.Start();
  status.ErrorText = "nowhere";
  status.FireError();
  status.Finish();  // no file: nothing written, nothing raised

  TTempDir dir;
  TLogConvertOutputer out;
  out.SetLogFileName(dir.File("run.log"));
  out.SetStatus(&status)->AttachStatus();
  status.Start();
  status.Message = "Maxinum error count (1) exceeded. ";
  status.FireMessage();
  status.ConvertedRows = 12;
  status.ErrorRows = 2;
  status.SourceDescription = "From File: a.csv";
  status.DestDescription = "To Table: t";
  status.Finish();
  const std::string log = ReadWholeFile(dir.File("run.log"));
  const std::string ts = R"(\[\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.\d{3}\] )";
  // Anchored at both ends, so the log holds these four stamped lines and no trace of "nowhere"
  // from the first run.
  EXPECT_TRUE(Matches("^" + ts + R"(Maxinum error count \(1\) exceeded\. \r\n)" + ts + R"(From File: a\.csv\r\n)" + ts +
                          R"(To Table: t\r\n)" + ts +
                          R"(12 records    Elapsed: \d\d:\d\d:\d\d\.\d{3}\.  2 rows can not convert\.\r\n$)",
                      log))
      << log;
}

TEST(BatchOutputer, CountsItemsThatDidNotFail) {
  TFakeView view;
  TProgressBatchOutputer out;
  out.SetControls(&view, "files");
  out.Start(nullptr);
  out.SetItemCount(3);
  // Partly counts as done and Failed does not, hence 2 of 3.
  const TItemStatus statuses[] = {TItemStatus::Success, TItemStatus::Failed, TItemStatus::Partly};
  for (int i = 0; i < 3; ++i) {
    out.SetItemName("f" + std::to_string(i));
    out.SetItemDescription("From File: f");
    out.SetItemStatus(statuses[i]);
  }
  EXPECT_EQ(out.DoneCount(), 2);
  EXPECT_EQ(view.BarPos, 2);
  EXPECT_TRUE(view.Label.starts_with("2 files / 3 files")) << view.Label;
  out.SetTotalRecords(40);
  EXPECT_TRUE(view.Label.ends_with("    Total Records: 40")) << view.Label;
}
