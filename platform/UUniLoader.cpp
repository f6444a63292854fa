#include "UUniLoader.h"

#include <chrono>
#include <memory>

#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniProvider.h"

void TUniLoader::SetColumns(const std::vector<std::string>& names) {
  FColumns = names;
  FValues.assign(names.size(), std::string());
  FSet.assign(names.size(), false);
  FData.clear();
  FPending = 0;
}

TUniLoader::~TUniLoader() {
  for (TPortion& p : FRunning) {
    if (p.Lane < 0 || !p.Load.valid()) continue;
    try {
      const TPortionResult r = p.Load.get();
      TUniConnection& c = *FLanes[static_cast<size_t>(p.Lane)];
      if (r.Why.empty() && c.InTransaction()) c.Rollback();
    } catch (...) {
    }
  }
}

void TUniLoader::SetTargets(std::vector<std::string> targets, std::string set) {
  if (!targets.empty() && targets.size() != FColumns.size())
    throw Exception("The loader needs one target per column");
  FTargets = std::move(targets);
  FSetClause = std::move(set);
}

void TUniLoader::CheckColumn(int column) const {
  if (column < 0 || column >= ColumnCount())
    throw Exception("Loader column index " + IntToStr(column) + " out of range");
}

void TUniLoader::PutColumnData(int column, std::string_view value) {
  CheckColumn(column);
  FValues[static_cast<size_t>(column)].assign(value.data(), value.size());
  FSet[static_cast<size_t>(column)] = true;
}

void TUniLoader::PutNull(int column) {
  CheckColumn(column);
  FSet[static_cast<size_t>(column)] = false;
}

void TUniLoader::EndRow() {
  for (size_t c = 0; c < FColumns.size(); ++c) {
    if (c) FData.push_back('\t');
    if (!FSet[c]) {
      FData += "\\N";
      continue;
    }
    for (char ch : FValues[c]) {
      switch (ch) {
        case '\\': FData += "\\\\"; break;
        case '\t': FData += "\\t"; break;
        case '\n': FData += "\\n"; break;
        case '\r': FData += "\\r"; break;
        case '\0': FData += "\\0"; break;
        default: FData.push_back(ch);
      }
    }
    FSet[c] = false;
  }
  FData.push_back('\n');
  ++FPending;
}

TUniLoadRequest TUniLoader::Request() const {
  if (!FConnection) throw Exception("Connection is not defined");
  if (!FConnection->Connected()) FConnection->Connect();
  TUniDriverConnection& driver = FConnection->Driver();
  TUniLoadRequest r;
  r.Table = FTableName;
  if (!FTargets.empty()) {
    r.Columns = FTargets;
    r.Set = FSetClause;
  } else {
    for (const std::string& c : FColumns) r.Columns.push_back(driver.QuoteIdentifier(c));
  }
  return r;
}

int64_t TUniLoader::Load() {
  FLastResult = TUniLoadResult();
  if (FPending == 0) return 0;
  struct TClear {
    TUniLoader& L;
    ~TClear() {
      L.FData.clear();
      L.FPending = 0;
    }
  } clear{*this};
  TUniLoadRequest r = Request();
  r.Data = FData;
  r.RowCount = FPending;
  FLastResult = FConnection->Driver().Load(r);
  return FLastResult.Rows;
}

int64_t TUniLoader::LoadFrom(const std::function<size_t(char*, size_t)>& source) {
  FLastResult = TUniLoadResult();
  TUniLoadRequest r = Request();
  r.Source = source;
  FLastResult = FConnection->Driver().Load(r);
  return FLastResult.Rows;
}

void TUniLoader::OpenLanes() {
  FLanes.assign(1, FConnection);
  if (FLaneCount <= 1 || FConnection->ProviderName() != "MySQL" || FConnection->InTransaction()) return;
  std::string session, database;
  try {
    TUniDriverConnection& d = FConnection->Driver();
    int64_t affected = 0;
    // An auto-increment column numbers the rows in the order the server
    // takes them: one lane keeps that the order of the rows.
    std::unique_ptr<TUniDriverCursor> q =
        d.OpenDirect("show columns from " + FTableName + " where extra like '%auto_increment%'", false, affected);
    if (q && q->Fetch()) return;
    q = d.OpenDirect("select @@session.sql_mode, @@session.time_zone, @@session.foreign_key_checks, "
                     "@@session.unique_checks, database()",
                     false, affected);
    if (!q || !q->Fetch()) return;
    session = "set session sql_mode = '" + d.EscapeString(q->Value(0)) + "', time_zone = '" +
              d.EscapeString(q->Value(1)) + "', foreign_key_checks = " + std::string(q->Value(2)) +
              ", unique_checks = " + std::string(q->Value(3));
    database = q->IsNull(4) ? std::string() : std::string(q->Value(4));
  } catch (const std::exception&) {
    // The load itself tells what is wrong with the table.
    return;
  }
  for (int i = 1; i < FLaneCount; ++i) {
    auto c = std::make_unique<TUniConnection>();
    c->SetProviderName(FConnection->ProviderName());
    c->SetServer(FConnection->Server());
    c->SetPort(FConnection->Port());
    c->SetUsername(FConnection->Username());
    c->SetPassword(FConnection->Password());
    c->SetDatabase(database.empty() ? FConnection->Database() : database);
    c->SpecificOptions() = FConnection->SpecificOptions();
    try {
      c->Connect();
      c->ExecSQL(session);
      // The table is one the other connections see (not a temporary one).
      c->ExecSQL("select 1 from " + FTableName + " limit 0");
    } catch (const std::exception&) {
      // The portions run on the lanes that opened.
      break;
    }
    FLanes.push_back(c.get());
    FOwnLanes.push_back(std::move(c));
  }
}

int TUniLoader::FreeLane() const {
  for (size_t l = 0; l < FLanes.size(); ++l) {
    bool busy = false;
    for (const TPortion& p : FRunning) busy = busy || p.Lane == static_cast<int>(l);
    if (!busy) return static_cast<int>(l);
  }
  return -1;
}

void TUniLoader::Launch(TPortion& portion) {
  const int lane = FreeLane();
  if (lane < 0) throw Exception("The loader has no free lane: take a portion's outcome first");
  portion.Crowded = false;
  for (TPortion& other : FRunning)
    if (&other != &portion && other.Lane >= 0) other.Crowded = portion.Crowded = true;
  TUniLoadRequest request = Request();
  request.Data = portion.Data;
  request.RowCount = portion.Sent;
  TUniConnection* c = FLanes[static_cast<size_t>(lane)];
  portion.Load = std::async(std::launch::async, [c, request = std::move(request), sent = portion.Sent] {
    return RunPortion(*c, request, sent);
  });
  portion.Lane = lane;
}

void TUniLoader::ResumeHeld() {
  if (FAlone) {
    if (!FRunning.empty() && FRunning.front().Lane < 0) Launch(FRunning.front());
    return;
  }
  for (TPortion& p : FRunning)
    if (p.Lane < 0) Launch(p);
}

void TUniLoader::HoldOne(TPortion& p) {
  const TPortionResult r = p.Load.get();
  TUniConnection& c = *FLanes[static_cast<size_t>(p.Lane)];
  p.Lane = -1;
  // A portion that failed was rolled back by its lane; one whose rollback
  // fails is not committed either, and fails again when it runs again.
  try {
    if (r.Why.empty() && c.InTransaction()) c.Rollback();
  } catch (const std::exception&) {
  }
}

void TUniLoader::HoldFrom(size_t first) {
  for (size_t i = first; i < FRunning.size(); ++i)
    if (FRunning[i].Lane >= 0) HoldOne(FRunning[i]);
}

void TUniLoader::StartPortion() {
  if (!FConnection) throw Exception("Connection is not defined");
  if (!FConnection->Connected()) FConnection->Connect();
  if (FLanes.empty()) OpenLanes();
  ResumeHeld();
  if (FPending == 0) return;
  if (FreeLane() < 0) throw Exception("The loader has no free lane: take a portion's outcome first");
  TPortion& p = FRunning.emplace_back();
  if (!FSpareData.empty()) {
    p.Data.swap(FSpareData.back());
    FSpareData.pop_back();
  }
  p.Data.swap(FData);
  FData.clear();
  p.Sent = FPending;
  FPending = 0;
  try {
    Launch(p);
  } catch (...) {
    FRunning.pop_back();
    throw;
  }
}

TUniLoader::TPortionResult TUniLoader::WaitPortion() {
  ResumeHeld();
  while (!FRunning.empty()) {
    TPortion& p = FRunning.front();
    // A younger portion that has loaded holds its rows' locks until it is
    // settled, after this one: one that this one waits for (the same key,
    // reached first) would wait for ever. Younger portions that have loaded
    // while this one runs on are undone and held.
    while (p.Load.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
      for (size_t i = 1; i < FRunning.size(); ++i)
        if (FRunning[i].Lane >= 0 &&
            FRunning[i].Load.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
          HoldOne(FRunning[i]);
    TPortionResult r = p.Load.get();
    TUniConnection& c = *FLanes[static_cast<size_t>(p.Lane)];
    if (r.Why.empty()) {
      try {
        c.Commit();
        r.Committed = true;
      } catch (const std::exception& e) {
        r.Why = std::string("the commit failed: ") + e.what();
        try {
          if (c.InTransaction()) c.Rollback();
        } catch (const std::exception&) {
        }
      }
    }
    if (!r.Committed && p.Crowded) {
      // Loaded beside another portion: loaded again alone.
      p.Lane = -1;
      HoldFrom(1);
      FAlone = true;
      ResumeHeld();
      continue;
    }
    FAlone = false;
    if (!r.Committed) HoldFrom(1);
    p.Data.clear();
    FSpareData.push_back(std::move(p.Data));
    FRunning.pop_front();
    return r;
  }
  return {};
}

TUniLoader::TPortionResult TUniLoader::RunPortion(TUniConnection& c, TUniLoadRequest request, int64_t sent) {
  TPortionResult r;
  r.Started = true;
  r.Sent = sent;
  try {
    if (!c.InTransaction()) c.StartTransaction();
    r.Load = c.Driver().Load(request);
    // Loaded whole: committed when its turn comes.
    if (r.Load.Rows == sent && r.Load.Warnings == 0) return r;
    r.Why = IntToStr(r.Load.Rows) + " of " + IntToStr(sent) + " rows stored, " + IntToStr(r.Load.Warnings) +
            " warnings";
    // The first warnings, for the log.
    std::unique_ptr<TUniDriverCursor> w;
    int64_t affected = 0;
    w = c.Driver().OpenDirect("show warnings limit 3", false, affected);
    while (w && w->Fetch()) r.Why += "; " + std::string(w->Value(2));
  } catch (const std::exception& e) {
    r.Why += r.Why.empty() ? e.what() : std::string("; ") + e.what();
  }
  try {
    if (c.InTransaction()) c.Rollback();
  } catch (const std::exception& e) {
    r.Why += std::string("; the rollback failed: ") + e.what();
  }
  return r;
}
