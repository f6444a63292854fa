#include <gtest/gtest.h>

#include <QTableView>
#include <fstream>

#include "SqlTestDb.h"
#include "UQueryDataSet.h"
#include "UQueryTableModel.h"
#include "USysUtils.h"

namespace {

int64_t ResidentKiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

}  // namespace

TEST(QueryTableModel, CachedEditsReachTheTableOnlyWhenApplied) {
  REQUIRE_TEST_DB();
  TSqlTestDb db("qds");
  db.Exec("create table t (id int primary key, memo text, n int)");
  db.Exec("insert into t values (1, 'first', 1), (2, 'same', 2), (3, 'same', 3)");

  TQueryDataSet ds(&db.Connection());
  ds.Query().SetSQL("select * from t order by id");
  ds.Open();
  ASSERT_TRUE(ds.CanModify());
  ds.SetCell(1, 1, std::string("it's a\nnew \\ text"));
  ds.SetCell(2, 2, std::nullopt);
  EXPECT_TRUE(ds.UpdatesPending());
  EXPECT_EQ(ds.Value(1, 1), "it's a\nnew \\ text");
  EXPECT_EQ(db.Scalar("select memo from t where id = 2"), "same");

  EXPECT_TRUE(ds.ApplyUpdates());
  EXPECT_FALSE(ds.UpdatesPending());
  EXPECT_EQ(db.Scalar("select memo from t where id = 2"), "it's a\nnew \\ text");
  EXPECT_EQ(db.Scalar("select memo from t where id = 3"), "same");
  EXPECT_EQ(db.Scalar("select n from t where id = 3"), "NULL");
  // A second change of the same row, typed into the grid, finds it by its key again.
  TQueryTableModel model(&ds);
  EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.setData(model.index(1, 1), QString("again, ü")));
  EXPECT_EQ(model.index(1, 1).data().toString(), "again, ü");
  EXPECT_EQ(db.Scalar("select memo from t where id = 2"), "it's a\nnew \\ text");
  EXPECT_TRUE(ds.ApplyUpdates());
  EXPECT_EQ(db.Scalar("select memo from t where id = 2"), "again, ü");
}

TEST(QueryTableModel, AMillionRowTableOpensWithoutReadingItAll) {
  REQUIRE_TEST_DB();
  TSqlTestDb db("qdsbig");
  db.Exec("create table big (id int primary key, pad char(150))");
  db.Exec("insert into big select seq, repeat('p', 150) from seq_1_to_1000000");
  auto bytesSent = [&] {
    TUniQuery s(&db.Connection());
    s.SetSQL("show session status like 'Bytes_sent'");
    s.Open();
    return s.Fields(1).AsInteger();
  };

  const int64_t before = ResidentKiB();
  const int64_t sentBefore = bytesSent();
  TQueryDataSet ds(&db.Connection());
  ds.SetQueryRecCount(true);
  ds.Query().SetSQL("select * from big");
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1000000);
  EXPECT_EQ(ds.RowCount(), ds.FetchRows());
  EXPECT_EQ(ds.Value(0, 1), std::string(150, 'p'));
  // The rows wait in a cursor of this very session.
  EXPECT_EQ(ds.Query().Connection(), &db.Connection());
  EXPECT_TRUE(ds.Query().CursorOnServer());

  // A grid over it asks for rows as it is scrolled.
  TQueryTableModel model(&ds);
  QTableView view;
  view.setModel(&model);
  view.resize(400, 300);
  view.scrollToBottom();
  view.scrollToBottom();
  EXPECT_GT(model.rowCount(), ds.FetchRows());
  EXPECT_LT(model.rowCount(), 1000);
  const int64_t grownKiB = ResidentKiB() - before;
  // The table holds more than 150 MB; the open grid holds a few of its rows.
  EXPECT_LT(grownKiB, 40 * 1024) << grownKiB << " KiB";
  ds.Close();
  // Closing leaves the unread rows on the server: the session was sent the
  // rows shown and little else.
  const int64_t sent = bytesSent() - sentBefore;
  EXPECT_LT(sent, 1024 * 1024) << sent << " bytes";
}
