/*
 * Tests the helper that writes MySQL's SQL: quoted names, escaped values, upserts, and column
 * types for new tables. Most checks compare generated text and need no server. The neutral base
 * class is tested beside it, to show which answers a new database type inherits and which it must
 * supply. The last test sends awkward names and values to a live server and reads them back, since
 * only the server can show that the quoting is understood as meant.
 */
#include <gtest/gtest.h>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UMysqlDBHelper.h"
#include "USysUtils.h"
#include "UUniConnection.h"
#include "UUniQuery.h"

namespace {
// One shared object is enough because the tests call only const methods on it.
const TMysqlDBHelper kMy;
}

TEST(MysqlDBHelper, QuotingAlwaysWrapsAndDoublesBackQuotes) {
  // A name that is already validly quoted stays as it is. In "`a`b`" the inner back quote stands
  // alone, so the whole text counts as a raw name: its three back quotes are doubled and a new
  // pair goes around them.
  struct {
    const char* name;
    const char* quoted;
  } cases[] = {
    {"order date", "`order date`"},
    {"", "``"},
    {"a`b", "`a``b`"},
    {"x` ; drop table t; --", "`x`` ; drop table t; --`"},
    {"`ok`", "`ok`"},
    {"`a``b`", "`a``b`"},
    {"`a`b`", "```a``b```"},
    {"`", "````"},
  };
  for (const auto& c : cases) EXPECT_EQ(kMy.QuoteName(c.name), c.quoted) << c.name;
  // Both parts are trimmed, and a blank schema leaves out the dot as well.
  EXPECT_EQ(kMy.GetFullTableName("  ", " orders "), "`orders`");
  EXPECT_EQ(kMy.GetFullTableName("shop", "orders"), "`shop`.`orders`");
  TStringList names{"a", "b`c"};
  EXPECT_EQ(kMy.JoinQuotedNames(names), "`a`,`b``c`");
  EXPECT_EQ(kMy.JoinQuotedNames(TStringList()), "");
}

TEST(MysqlDBHelper, EscapingAndSmallTexts) {
  EXPECT_EQ(kMy.EscapeString("O'Brien\\"), "O\\'Brien\\\\");
  // The length is given because the text has a NUL in the middle; it counts 7 characters, and five
  // stay or change to a backslash pair around it.
  EXPECT_EQ(kMy.EscapeString(std::string("a\r\nb\0c\x1A", 7)), "a\\r\\nb\\0c\\Z");
  // Calls the base version by its class name: it doubles the quote, where the MySQL version puts a
  // backslash before it.
  EXPECT_EQ(kMy.TDBHelper::EscapeString("it's"), "it''s");
  EXPECT_EQ(kMy.AddRowLimit("select * from t", 10), "select * from t limit 10");
  EXPECT_EQ(kMy.GetNClobTypeNames(), "TEXT");
  EXPECT_EQ(kMy.GetBlobTypeNames(), "BLOB");
  EXPECT_EQ(kMy.GetCommitCount(), 50);
  EXPECT_EQ(kMy.GetStringToDateFunction(TFieldType::ftDate), "str_to_date");
  EXPECT_EQ(kMy.GetServerTimeSql(), "select now()");
  EXPECT_EQ(kMy.GetParamExpr("p_a_0", "int"), ":p_a_0");
  EXPECT_EQ(kMy.GetDateSelectExpr("d", "yyyy"), "`d`");
  EXPECT_TRUE(kMy.CanCountRecords(nullptr, "SELECT * FROM t"));
  // The second select, written in other letters, is enough to refuse counting. No connection is
  // needed for either answer.
  EXPECT_FALSE(kMy.CanCountRecords(nullptr, "select * from (Select a from t) x"));
}

TEST(MysqlDBHelper, UpsertStatement) {
  TStringList exprs{":id", ":name", ":qty"};
  const std::string head = "INSERT INTO `orders` (`id`,`name`,`qty`)\r\nVALUES (:id,:name,:qty)\r\n";
  EXPECT_EQ(kMy.GetUpsertSql("", "orders", "id", TStringList{"id", "name", "qty"}, exprs),
            head + "ON DUPLICATE KEY UPDATE `name`=:name,`qty`=:qty");
  EXPECT_EQ(kMy.GetUpsertSql("", "orders", "id", TStringList{"name", "qty", "id"}, TStringList{":name", ":qty", ":id"}),
            "INSERT INTO `orders` (`name`,`qty`,`id`)\r\nVALUES (:name,:qty,:id)\r\n"
            "ON DUPLICATE KEY UPDATE `name`=:name,`qty`=:qty");
  // The key name is compared with case: "ID" does not match "id", so the key column appears among
  // the updates.
  EXPECT_EQ(kMy.GetUpsertSql("", "orders", "ID", TStringList{"id", "name", "qty"}, exprs),
            head + "ON DUPLICATE KEY UPDATE `id`=:id,`name`=:name,`qty`=:qty");
  // Only the key: still a valid statement that changes nothing on a duplicate.
  EXPECT_EQ(kMy.GetUpsertSql("s", "t", "id", TStringList{"id"}, TStringList{":id"}),
            "INSERT INTO `s`.`t` (`id`)\r\nVALUES (:id)\r\nON DUPLICATE KEY UPDATE `id`=`id`");
}

// New tables are utf8mb4 (4 bytes per character) and a row holds 65,535
// bytes: at most 16000 declared varchar characters stay varchar.
TEST(MysqlDBHelper, WideVarcharTablesTurnLongColumnsIntoText) {
  // Makes entries of the form c0=varchar(255), the name=type list that AdjustCreateTableTypes
  // changes in place.
  auto build = [](int count, const char* type) {
    TStringList l;
    for (int i = 0; i < count; ++i) l.SetValue("c" + IntToStr(i), type);
    return l;
  };
  // Turning one column into text would already bring 16065 down to 15810, yet the first and the
  // last both change: columns of this length go together and not one at a time.
  TStringList l63 = build(63, "varchar(255)");  // 16065
  kMy.AdjustCreateTableTypes(l63);
  EXPECT_EQ(l63.Values("c0"), "text");
  EXPECT_EQ(l63.Values("c62"), "text");
  TStringList l62 = build(62, "varchar(255)");  // 15810
  kMy.AdjustCreateTableTypes(l62);
  EXPECT_EQ(l62.Values("c61"), "varchar(255)");
  TStringList exact = build(64, "varchar(250)");  // 16000 exactly
  kMy.AdjustCreateTableTypes(exact);
  EXPECT_EQ(exact.Values("c0"), "varchar(250)");
  EXPECT_EQ(exact.Values("c63"), "varchar(250)");
  // The sum is 21000 + 200 + 300 = 21500. The type name matches in any case and nvarchar counts
  // too; the short varchar and the other types stay.
  TStringList mixed{"a=VARCHAR(21000)", "b=varchar(200)", "c=int", "d=datetime", "e=nvarchar(300)"};
  kMy.AdjustCreateTableTypes(mixed);
  EXPECT_EQ(mixed.Join("|"), "a=text|b=varchar(200)|c=int|d=datetime|e=text");
  // A length that is no number raises an error instead of counting as zero.
  TStringList bad{"a=varchar(x)"};
  EXPECT_THROW(kMy.AdjustCreateTableTypes(bad), Exception);
}

// Short varchars that still add up to too much: the longest go, the later
// of equal ones first, until the row fits.
TEST(MysqlDBHelper, ManyShortVarcharsAreCutDownToARowThatFits) {
  TStringList l;
  for (int i = 0; i < 70; ++i) l.SetValue("c" + IntToStr(i), "varchar(240)");  // 16800
  l.SetValue("wide", "varchar(250)");                                           // 17050
  kMy.AdjustCreateTableTypes(l);
  int texts = 0;
  for (int i = 0; i < l.Count(); ++i) texts += l.ValueFromIndex(i) == "text";
  EXPECT_EQ(l.Values("wide"), "text");
  // After wide the sum is 16800; c69, c68 and c67 bring it to 16080, still over 16000, so c66 goes
  // as well and the row ends at 15840.
  EXPECT_EQ(l.Values("c69"), "text");
  EXPECT_EQ(l.Values("c0"), "varchar(240)");
  EXPECT_EQ(texts, 5);  // 17050 - 250 - 4 * 240 = 15840
}

namespace {
// Overrides nothing but the switch, so the base class has to answer for the function name it was
// never given.
class IncompleteHelper : public TDBHelper {
public:
  bool UseStringToDateFunction() const override { return FUse; }
  bool FUse = true;
};
}  // namespace

TEST(DBHelper, NeutralBehaviour) {
  IncompleteHelper h;
  EXPECT_EQ(h.QuoteName("a b"), "a b");
  EXPECT_EQ(h.GetFullTableName(" s ", "t"), "s.t");
  try {
    h.GetStringToDateFunction(TFieldType::ftDate);
    FAIL();
  } catch (const Exception& e) {
    // The message names the derived class, found at run time, which tells whoever adds a database
    // type where the method is lacking.
    EXPECT_EQ(e.Message(), "Class: IncompleteHelper Should implement GetStringToDateFunction");
  }
  h.FUse = false;
  // With the switch off no function name is needed, and an empty text replaces the error.
  EXPECT_EQ(h.GetStringToDateFunction(TFieldType::ftDate), "");
  EXPECT_THROW(h.GetUpsertSql("", "t", "id", TStringList{"id"}, TStringList{":id"}), Exception);
  EXPECT_EQ(h.GetNClobTypeNames(), "CLOB");
  EXPECT_EQ(h.GetCommitCount(), 1000);
}

// Names with back quotes and values with quotes reach a live server as
// names and values, never as SQL.
TEST(MysqlDBHelper, HostileNamesAndValuesOnALiveServer) {
  REQUIRE_TEST_DB();
  TTestMariaDb checker;
  std::string db = checker.CreateScratchDatabase("hlp");
  TUniConnection c;
  c.SetProviderName("MySQL");
  c.SetServer(TTestDb::Host());
  c.SetPort(TTestDb::Port());
  c.SetUsername(TTestDb::User());
  c.SetPassword(TTestDb::Password());
  c.Connect();
  // Were the back quote in the name not doubled, the name would end after "t" and the rest would
  // be read as statements.
  const std::string table = "t` (x int); drop database `" + db + "`; -- ";
  const std::string column = "c`ol'umn";
  c.ExecSQL("create table " + kMy.GetFullTableName(db, table) + " (" + kMy.QuoteName(column) + " varchar(40))");
  c.ExecSQL("set session sql_mode = 'NO_BACKSLASH_ESCAPES'");
  const std::string value = "a\\'); drop table x; --";
  // The connection is passed along so the escaping can follow its sql_mode, set just above; the
  // value comes back exactly as it was.
  c.ExecSQL("insert into " + kMy.GetFullTableName(db, table) + " values ('" + kMy.EscapeStringFor(&c, value) + "')");
  TUniQuery q(&c);
  q.SetSQL("select " + kMy.QuoteName(column) + " from " + kMy.GetFullTableName(db, table));
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), value);
  EXPECT_EQ(q.Fields(0).FieldName(), column);
  q.Close();
  // A script literal never ends early, whether or not the server reads
  // backslashes as escapes: under NO_BACKSLASH_ESCAPES its backslashes
  // stay doubled, but its quote stays inside the value.
  for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    c.ExecSQL(std::string("set session sql_mode = '") + mode + "'");
    // Leaves the new row as the only one, so the first row read is the one from this round.
    c.ExecSQL("delete from " + kMy.GetFullTableName(db, table));
    std::string literal = "'";
    // Gets no connection and cannot know the mode, so its result must hold in both.
    kMy.AppendEscapedString(literal, value);
    literal += "'";
    c.ExecSQL("insert into " + kMy.GetFullTableName(db, table) + " values (" + literal + ")");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), *mode ? "a\\\\'); drop table x; --" : value) << mode;
    q.Close();
  }
  // The session ends before the database it worked in is dropped through the other connection.
  c.Disconnect();
  checker.Exec("drop database `" + db + "`");
}
