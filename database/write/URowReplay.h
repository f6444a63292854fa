// Rows that a batch, a multi-row statement or a bulk load could not keep,
// written again one at a time so that exactly the failing rows are rejected.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TOneByOneExecutor;
class TRecordList;

// Writes the first n records through replay, prepared with insertSql.
// reject(k, message) is called once for each record k that failed, and for
// each that reached the table and was then undone with its transaction, so
// no row is lost without being counted. When the preparation fails every
// record is rejected with its message; a failure after the last row is only
// logged as "<logName> <message>".
// given, when not null, tells which values each record gives (record k's
// column c at k * columns + c): a value it does not give stays null.
void ReplayRowsOneByOne(TOneByOneExecutor& replay, const std::string& insertSql, const TRecordList& records,
                        int64_t n, const std::function<void(int64_t k, const std::string& message)>& reject,
                        const std::string& logName, const std::vector<char>* given = nullptr);
