/*
 * Each kept record goes through NewRow, SetValue and Write of the executor, and AfterWork ends the
 * run. Failures come back as exceptions, which are turned into at most one reject call per record.
 */
#include "URowReplay.h"

#include <exception>
#include <vector>

#include "ULog.h"
#include "UOneByOneExecutor.h"
#include "URecordList.h"
#include "URowsRejected.h"

void ReplayRowsOneByOne(TOneByOneExecutor& replay, const std::string& insertSql, const TRecordList& records,
                        int64_t n, const std::function<void(int64_t k, const std::string& message)>& reject,
                        const std::string& logName, const std::vector<char>* given) {
  std::vector<char> rejected(static_cast<size_t>(n), 0);
  auto rejectOnce = [&](int64_t k, const std::string& message) {
    // A record can be named by several failures; the first message given for it stands.
    if (k < 0 || k >= n || rejected[static_cast<size_t>(k)]) return;
    rejected[static_cast<size_t>(k)] = 1;
    reject(k, message);
  };
  // The rows a failure names were rejected when written again after the
  // server ended their transaction, each with its own message.
  auto rejectUndone = [&](const ERowsRejected& e) {
    const std::vector<std::string>& messages = replay.ReportedMessages();
    for (size_t i = 0; i < e.Rows().size(); ++i)
      rejectOnce(e.Rows()[i], i < messages.size() ? messages[i] : std::string("The row was not committed: ") + e.what());
  };
  try {
    replay.BeforeWorkWithSql(insertSql);
  } catch (const std::exception& e) {
    // Nothing was written yet, so all n records fail with the same message.
    for (int64_t k = 0; k < n; ++k) rejectOnce(k, e.what());
    return;
  }
  for (int64_t k = 0; k < n; ++k) {
    const std::vector<std::string>& record = records.GetRecord(k);
    try {
      replay.NewRow();
      // With 3 columns, column 1 of record 2 is looked up at 2 * 3 + 1 = 7.
      for (size_t c = 0; c < record.size(); ++c)
        if (!given || (*given)[static_cast<size_t>(k) * record.size() + c])
          replay.SetValue(k, static_cast<int>(c), record[c]);
      replay.Write(k);
    } catch (const ERowsRejected& e) {
      rejectUndone(e);
      // Runs after rejectUndone, so when the failure names record k as well, k keeps its own
      // message.
      rejectOnce(k, e.what());
    } catch (const std::exception& e) {
      rejectOnce(k, e.what());
    }
  }
  try {
    replay.AfterWork();
  } catch (const ERowsRejected& e) {
    rejectUndone(e);
  } catch (const std::exception& e) {
    // the rows were committed; what failed came after
    TLog::GetLogger()->Debug(logName + " " + e.what());
  }
}
