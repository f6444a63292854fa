/*
 * Tests the path of a log message: a logger puts the level in front of the text and hands it to
 * those attached appenders whose level admits it, and they keep it in memory or append it to a
 * file. Loggers take plain pointers to appenders, so one appender can serve several loggers. Named
 * loggers come from a shared registry, and the debug log is shared too, which is why its tests
 * clear it before they look at its contents.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "UDebugHelper.h"
#include "UFileLogAppender.h"
#include "ULog.h"
#include "ULogFileUtils.h"
#include "ULogger.h"
#include "UMemoryLogAppender.h"
#include "URegex.h"
#include "USysUtils.h"

namespace {
// Keeps every text it is handed, unchanged.
class TRecordingAppender : public TLogAppender {
public:
  // The "|" closes each text, so two deliveries cannot be mistaken for one.
  void Append(const std::string& text) override { Texts += text + "|"; }
  std::string Texts;
};

bool Matches(const char* pattern, const std::string& text) { return TRegex(pattern).IsMatch(text); }
}  // namespace

// Numbers outside 0 to 4, such as 7 and -1, get the debug prefix.
TEST(Logger, FormatMessagePrefixes) {
  const struct { int level; const char* expected; } cases[] = {
      {0, "[debug]\tm"}, {1, "[info]\tm"},  {2, "[warn]\tm"}, {3, "[error]\tm"},
      {4, "[fatal]\tm"}, {7, "[debug]\tm"}, {-1, "[debug]\tm"},
  };
  for (const auto& c : cases) EXPECT_EQ(TLogger::FormatMessage(c.level, "m"), c.expected) << c.level;
}

// An appender takes messages at or above its own level. The number decides that, not the prefix: a
// message at level 7 is labelled "[debug]" yet reaches the error appender.
TEST(Logger, DeliversByLevelInListOrder) {
  TLogger logger;
  TRecordingAppender dbg, info, err;
  dbg.SetDebugLevel();
  info.SetInfoLevel();
  err.SetErrorLevel();
  logger.AddAppender(&err);
  logger.AddAppender(&dbg);
  logger.AddAppender(&info);
  logger.Debug("d");
  logger.Info("i");
  logger.Log(2, "w");
  logger.Error("e");
  logger.Log(4, "f");
  logger.Log(7, "s");
  EXPECT_EQ(dbg.Texts, "[debug]\td|[info]\ti|[warn]\tw|[error]\te|[fatal]\tf|[debug]\ts|");
  EXPECT_EQ(info.Texts, "[info]\ti|[warn]\tw|[error]\te|[fatal]\tf|[debug]\ts|");
  EXPECT_EQ(err.Texts, "[error]\te|[fatal]\tf|[debug]\ts|");

  // Level 7 reaches only appenders whose level is 7 or lower.
  TRecordingAppender high;
  high.Level = 8;
  logger.AddAppender(&high);
  logger.Log(7, "x");
  EXPECT_EQ(high.Texts, "");

  logger.RemoveAppender(&dbg);
  logger.RemoveAppender(&dbg);  // not attached any more: nothing happens
  logger.Error("again");
  EXPECT_EQ(dbg.Texts.find("again"), std::string::npos);
  EXPECT_NE(err.Texts.find("again"), std::string::npos);
}

TEST(Logger, OneAppenderOnTwoLoggers) {
  TLogger a, b;
  TRecordingAppender rec;
  a.AddAppender(&rec);
  b.AddAppender(&rec);
  a.Info("1");
  b.Info("2");
  EXPECT_EQ(rec.Texts, "[info]\t1|[info]\t2|");
}

TEST(Log, RegistryFindsLoggersWithoutRegardToCase) {
  TLogger* global = TLog::GetLogger("Global");
  EXPECT_EQ(TLog::GetLogger("GLOBAL"), global);
  EXPECT_EQ(TLog::GetLogger(), global);
  // An unknown name creates a logger without appenders and registers it, so the later lookup in
  // lower case finds the same object.
  TLogger* fresh = TLog::GetLogger("TestLog.Fresh");
  EXPECT_NE(fresh, global);
  EXPECT_TRUE(fresh->Appenders().empty());
  fresh->Error("swallowed");  // no appenders: no error either
  EXPECT_EQ(TLog::GetLogger("testlog.fresh"), fresh);
}

TEST(MemoryLogAppender, LineFormat) {
  TMemoryLogAppender mem;
  TLogger logger;
  logger.AddAppender(&mem);
  logger.Info("hello");
  logger.Debug("two\nlines");
  // A line is the time to the millisecond, a tab, the prefixed text and CR LF. A line feed inside
  // the message is kept as it is.
  EXPECT_TRUE(Matches(
      "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\t\\[info\\]\\thello\\r\\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\t\\[debug\\]\\ttwo\\nlines\\r\\n$",
      mem.GetText()))
      << mem.GetText();
  // The time is the local time now.
  const std::string today = FormatDateTime("yyyy-mm-dd", Now());
  EXPECT_EQ(mem.GetText().substr(0, 10), today);
}

// The size is looked at only on every 1001st append, so the text may grow far beyond Capacity in
// between. Each line here has over 126 characters, and 1000 of them pass 100000.
TEST(MemoryLogAppender, TrimsAtThe1001stAppendAndEvery1001stAfter) {
  TMemoryLogAppender mem;
  mem.Capacity = 1024;
  const std::string payload(100, 'x');
  for (int i = 1; i <= 1000; ++i) mem.Append(payload + std::to_string(i));
  EXPECT_GT(mem.GetText().size(), 100000u);
  EXPECT_EQ(mem.AppendCount, 1000);

  mem.Append("last");
  const std::string t = mem.GetText();
  // The leading dots count towards Capacity: 6 of them plus the last 1018 characters of the log
  // make 1024.
  EXPECT_EQ(t.size(), 1024u);
  EXPECT_EQ(t.substr(0, 6), "......");
  EXPECT_EQ(t.substr(t.size() - 7), "\tlast\r\n");
  EXPECT_EQ(mem.AppendCount, 0);

  // No check for the next 1000 appends, the 1001st cuts again.
  for (int i = 0; i < 1000; ++i) mem.Append(payload);
  EXPECT_GT(mem.GetText().size(), 100000u);
  mem.Append(payload);
  EXPECT_EQ(mem.GetText().size(), 1024u);
}

TEST(MemoryLogAppender, ClearKeepsTheCountAndZeroCapacityNeverTrims) {
  TMemoryLogAppender mem;
  mem.Capacity = 64;
  for (int i = 0; i < 500; ++i) mem.Append("0123456789");
  // Clear empties the text but not the counter, so 500 appends before it and 500 after it leave
  // the next one as the 1001st.
  mem.Clear();
  EXPECT_EQ(mem.GetText(), "");
  for (int i = 0; i < 500; ++i) mem.Append("0123456789");
  EXPECT_GT(mem.GetText().size(), 64u);
  mem.Append("0123456789");  // the 1001st since construction
  EXPECT_EQ(mem.GetText().size(), 64u);

  TMemoryLogAppender unlimited;
  for (int i = 0; i < 2500; ++i) unlimited.Append("0123456789");
  // Without a capacity, appends are not even counted.
  EXPECT_EQ(unlimited.AppendCount, 0);
  // A line has 23 characters of time, a tab, 10 of text and CR LF, 36 in all, so 2500 lines make
  // 90000.
  EXPECT_EQ(unlimited.GetText().size(), 2500u * (23 + 1 + 10 + 2));
}

TEST(FileLogAppender, WritesOneLinePerMessage) {
  TTempDir dir;
  const std::string f = dir.File("run.log");
  TFileLogAppender app(f);
  app.SetInfoLevel();
  TLogger logger;
  logger.AddAppender(&app);
  logger.Debug("not written");
  logger.Info("first");
  logger.Error("a\r\nb");
  // The file's time stamp differs from the one in memory: it stands in brackets, uses dots within
  // the time and ends with a blank instead of a tab.
  const std::string stamp = "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}\\] ";
  const std::string text = ReadWholeFile(f);
  EXPECT_TRUE(Matches(("^" + stamp + "\\[info\\]\\tfirst\\r\\n" + stamp + "\\[error\\]\\ta\\r\\nb\\r\\n$").c_str(), text))
      << text;
}

// An empty name turns the appender off: nothing is reported and it does not count as a failed
// write.
TEST(FileLogAppender, EmptyFileNameWritesNothing) {
  TTempDir dir;
  TFileLogAppender app("");
  testing::internal::CaptureStderr();
  app.Append("anything");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(app.WriteFailed());
}

TEST(FileLogAppender, FailedWriteIsReportedOnceAndDoesNotStopTheCaller) {
  TTempDir dir;
  const std::string f = dir.File("missing-folder/run.log");
  // The missing folder is not created, so the plain function raises. The appender below meets the
  // same error but keeps it from the code that logs.
  EXPECT_THROW(AppendLogLine(f, "x"), Exception);

  TFileLogAppender app(f);
  TLogger logger;
  logger.AddAppender(&app);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(logger.Error("one"));
  EXPECT_NO_THROW(logger.Error("two"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app.WriteFailed());
  EXPECT_NE(err.find("missing-folder/run.log"), std::string::npos) << err;
  // The first line feed must also be the last character. With empty text both sides would be npos
  // and this would pass, so the check before it is needed.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // one line only
}

TEST(DebugHelper, GlobalDebugLinesReachTheDebugLog) {
  TDebugHelper::Clear();
  // Nothing is attached here: the Global logger already leads to the debug log.
  TLog::GetLogger("Global")->Debug("TestLog.Step");
  const std::string text = TDebugHelper::GetLogText();
  EXPECT_TRUE(Matches("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\t\\[debug\\]\\tTestLog\\.Step\\r\\n$", text))
      << text;
  TDebugHelper::Clear();
  EXPECT_EQ(TDebugHelper::GetLogText(), "");
}

TEST(DebugHelper, LoggedItemsIgnoreCaseAndClear) {
  TDebugHelper::Clear();
  EXPECT_FALSE(TDebugHelper::IsItemLogged("/data/A.csv"));
  TDebugHelper::AddLoggedItem("/data/A.csv");
  EXPECT_TRUE(TDebugHelper::IsItemLogged("/DATA/a.CSV"));
  EXPECT_FALSE(TDebugHelper::IsItemLogged("/data/B.csv"));
  // The same call that empties the log text also forgets the logged items.
  TDebugHelper::Clear();
  EXPECT_FALSE(TDebugHelper::IsItemLogged("/data/A.csv"));
}
