/*
 * Tests TSqlWriter, which turns rows into an SQL script, at two levels. The first fixture
 * describes a table by hand and compares the written file byte for byte. The second builds the
 * writer from destination options, runs the script with the mariadb client and compares the table
 * with the source values. Both send rows through WriteRows, which keeps the call order the writer
 * needs: BeforeWork, then NewRow, SetValue for each column and Write for a row, and AfterWork at
 * the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DatabaseTestConnection.h"
#include "TestSupport.h"
#include "UAppHooks.h"
#include "UDBConvertObjectFactory.h"
#include "UDBObjectFactory.h"
#include "UDateFormatParser.h"
#include "UPaths.h"
#include "USqlWriter.h"
#include "USysUtils.h"
#include "UTableDestOptions.h"
#include "UTableStruct.h"

namespace {


// Structures of kind "MySQL" get the MySQL date parser, as at start-up.
class TMysqlParsers {
public:
  TMysqlParsers() {
    FHooks->DateFormatParserFactory = [](const std::string& kind) {
      return TDBConvertObjectFactory::CreateDateFormatParser(kind);
    };
  }

private:
  TScopedAppHooks FHooks;
};

// UTF-16 of a text made of characters below U+0800 (enough for the fixtures).
std::string Utf16(const std::string& utf8, bool bigEndian) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned cp = c;
    if (c >= 0xC0) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      i += 2;
    } else {
      ++i;
    }
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// As the record loop does: a row whose value is refused is not written, and
// a source without rows is told as such.
void WriteRows(TSqlWriter& w, const std::vector<std::vector<std::string>>& rows) {
  w.BeforeWork();
  for (const auto& row : rows) {
    w.NewRow();
    // A refused value skips Write for the whole row, and NewRow starts the next one afresh, so
    // values already set do not leak into it.
    try {
      for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
    } catch (const std::exception&) {
      continue;
    }
    w.Write();
  }
  // Called only when the source had no rows, not when its rows were refused. A Replace script
  // needs this difference: an empty source empties the table, while refused rows leave it alone.
  if (rows.empty()) w.EndEmptySource();
  w.AfterWork();
}

// A MySQL table t (id int, name varchar(20), born date) described by hand.
class SqlWriter : public ::testing::Test {
protected:
  void SetUp() override {
    FStruct.SetDBType("MySQL");
    FStruct.Reset();
    FStruct.TableName = "t";
    FStruct.FieldNames = {"id", "name", "born"};
    FStruct.DBFieldNames = FStruct.FieldNames;
    FStruct.FieldTypes = {{"id", TFieldType::ftInteger}, {"name", TFieldType::ftString}, {"born", TFieldType::ftDate}};
    FStruct.FieldDBTypes = {"id=int(11)", "name=varchar(20)", "born=date"};
    // The format is in the program's own notation; the script must show it in MySQL's, as
    // %Y-%m-%d.
    FStruct.DateFormats = {"born=yyyy-mm-dd"};
    FStruct.NullIfs = {"name=N/A"};
  }
  // Each call uses a new writer on the same file name, so a second call in one test replaces the
  // file of the first. The load type is set before the structure is handed over.
  std::string Write(const std::string& loadType, const std::string& encoding,
                    const std::vector<std::vector<std::string>>& rows) {
    FStruct.LoadType = loadType;
    TSqlWriter w;
    w.SetFileName(FDir.File("out.sql"));
    w.SetEncoding(encoding);
    w.SetTableStruct(&FStruct);
    WriteRows(w, rows);
    return ReadWholeFile(FDir.File("out.sql"));
  }

  // Declared before FStruct so that the date parser hook is in place before the structure exists
  // and stays until it is gone.
  TMysqlParsers FParsers;
  TTempDir FDir;
  TTableStruct FStruct;
};

const char* const kInsertHead = "insert into `t` (`id`,`name`,`born`) \r\n  values (";

}  // namespace

TEST_F(SqlWriter, OutputPerEncodingIsByteExact) {
  // The first row has a quote to double and a character outside ASCII. The second has the null
  // marker of the name column and an empty date, and both must come out as null.
  const std::vector<std::vector<std::string>> rows = {{"1", "O'Brien é", "2024-01-05"}, {"2", "N/A", ""}};
  const std::string text = std::string("delete from `t`;\r\n") + kInsertHead +
                           "1,'O''Brien é',str_to_date('2024-01-05','%Y-%m-%d')) ;\r\n" + kInsertHead +
                           "2,null,null) ;\r\n";
  struct TCase {
    const char* Encoding;
    std::string Expected;
  };
  // "ANSI" and an empty name give the same bytes as UTF-8, without a mark. "Unicode" means UTF-16
  // in little-endian order with its mark in front.
  const TCase cases[] = {
      {"ANSI", text},
      {"UTF-8", text},
      {"", text},
      {"UTF-8 + BOM", "\xEF\xBB\xBF" + text},
      {"Unicode", "\xFF\xFE" + Utf16(text, false)},
      {"Unicode Big Endian", "\xFE\xFF" + Utf16(text, true)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Encoding);
    EXPECT_EQ(Write("Replace", c.Encoding, rows), c.Expected);
  }
}

TEST_F(SqlWriter, DeleteComesFirstOnlyForReplace) {
  const std::vector<std::vector<std::string>> none;
  // The literal is split because d and e are hex digits and would otherwise be read as part of the
  // \xBF escape. A Replace from an empty source still writes the delete, so the table ends up
  // empty as well.
  EXPECT_EQ(Write("Replace", "UTF-8 + BOM", none), "\xEF\xBB\xBF" "delete from `t`;\r\n");
  EXPECT_EQ(Write("rEPLACE", "UTF-8", none), "delete from `t`;\r\n");
  // Without rows an Append script holds nothing but the byte order mark.
  EXPECT_EQ(Write("Append", "UTF-8 + BOM", none), "\xEF\xBB\xBF");
  // Rows that all fail leave the table as it was; the delete comes with the
  // first row written.
  EXPECT_EQ(Write("Replace", "UTF-8", {{"x", "a", "2024-02-29"}, {"8", "b", "29/02/2024"}}), "");
  // "x" is no integer, so the first row is dropped and the delete appears in front of the second
  // row's insert.
  EXPECT_EQ(Write("Replace", "UTF-8", {{"x", "a", "2024-02-29"}, {"7", "x", "2024-02-29"}}),
            "delete from `t`;\r\n" + std::string(kInsertHead) + "7,'x',str_to_date('2024-02-29','%Y-%m-%d')) ;\r\n");
  EXPECT_EQ(Write("Append", "UTF-8", {{"7", "x", "2024-02-29"}}),
            std::string(kInsertHead) + "7,'x',str_to_date('2024-02-29','%Y-%m-%d')) ;\r\n");
  // The file it replaced is kept once as ".bak".
  EXPECT_EQ(ReadWholeFile(FDir.File("out.sql.bak")), "delete from `t`;\r\n" + std::string(kInsertHead) +
                                                         "7,'x',str_to_date('2024-02-29','%Y-%m-%d')) ;\r\n");
}

TEST_F(SqlWriter, RefusesWhatWouldWriteAWrongScript) {
  TSqlWriter w;
  w.SetFileName(FDir.File("x.sql"));
  // Not one of the names the writer knows, although it sounds like one. The name is accepted here
  // and refused by BeforeWork.
  w.SetEncoding("UTF-16");
  w.SetTableStruct(&FStruct);
  EXPECT_EQ(ErrorOf([&] { w.BeforeWork(); }), "Unknown SQL file encoding \"UTF-16\".");
  FStruct.FieldNames.Clear();
  w.SetEncoding("UTF-8");
  w.SetTableStruct(&FStruct);
  EXPECT_EQ(ErrorOf([&] { w.BeforeWork(); }), "FieldNames is not init.");
  // Both failures must come before the file is created, so that a refused run leaves no empty
  // script behind.
  EXPECT_FALSE(FileExists(FDir.File("x.sql")));
  EXPECT_EQ(w.GetDescription(), "To File: " + FDir.File("x.sql"));
  EXPECT_FALSE(w.IsBatchWriter());
  EXPECT_TRUE(w.NeedSourceSample());
}

// A value the writer cannot take is named by its column, without the
// program's internal names.
TEST_F(SqlWriter, ARefusedValueNamesItsColumn) {
  FStruct.LoadType = "Append";
  TSqlWriter w;
  w.SetFileName(FDir.File("v.sql"));
  w.SetEncoding("UTF-8");
  w.SetTableStruct(&FStruct);
  w.BeforeWork();
  w.NewRow();
  w.SetValue(0, "1");
  w.SetValue(1, "Ann");
  const std::string error = ErrorOf([&] { w.SetValue(2, "not a day"); });
  // Searching backwards from position 0 can only match at the start, so this tests the beginning
  // of the message.
  EXPECT_EQ(error.rfind("Column born: ", 0), 0u) << error;
  EXPECT_EQ(error.find("TSqlWriter"), std::string::npos) << error;
  // The row was never passed to Write; the work is still ended, as after a normal run.
  w.AfterWork();
}

// ---- scripts run by the mariadb client against the throwaway server ----

using namespace std::string_literals;

namespace {

using TTable = std::vector<std::vector<std::optional<std::string>>>;

// What a text source gives: every column a string.
void InitTextSource(TTableStruct& source, const TStringList& names) {
  source.FieldNames = names;
  for (const std::string& name : names) source.FieldTypes[name] = TFieldType::ftString;
}

class SqlWriterScript : public ::testing::Test {
protected:
  // The scratch database has to exist before the connection is pointed at it. The checker is a
  // separate connection, and "use" lets its plain "h" mean the scratch table.
  void SetUp() override {
    REQUIRE_TEST_DB();
    FScratch = std::make_unique<TScratchMySQL>("sqlw");
    FDBObject = std::make_unique<TDBObjectFactory>("MySQL");
    TUniConnection& c = *FDBObject->GetConnection();
    TScratchMySQL::Configure(c);
    c.SetDatabase(FScratch->Database());
    c.Connect();
    Checker().Exec("use `" + FScratch->Database() + "`");
    Checker().Exec(
        "create table h (id int not null primary key, name varchar(100), note text, amount decimal(12,2),"
        " born date, seen datetime) default charset=utf8mb4");
  }
  TTestMariaDb& Checker() { return FScratch->Checker(); }
  // Ordered by id so that the result can be compared row by row. An SQL NULL comes back as an
  // empty optional and is thus distinct from an empty string.
  TTable Table() { return Checker().Query("select id, name, note, amount, born, seen from h order by id"); }

  // The options as a session gives them: the table, its load type, and the
  // field map with date formats and null markers.
  std::unique_ptr<TTableDestOptions> Options(const std::string& loadType, const std::string& encoding) {
    auto o = NewModel<TTableDestOptions>(FDBObject.get(), nullptr);
    o->TableOptions().DestTable = "h";
    o->TableOptions().LoadType = loadType;
    o->TableOptions().UpdateKey = "id";
    o->TableOptions().SaveTo = "SQL File";
    // The folder "out" does not exist yet and has to be created on the way to the file.
    o->TableOptions().SaveToSqlFile = FDir.File("out/h.sql");
    o->TableOptions().SqlToSqlEncoding = encoding;
    // Each item starts with the column name, its date format and its null marker; only name has a
    // marker here.
    o->LoadDestItem({"id", "", "", false});
    o->LoadDestItem({"name", "", "N/A", false});
    o->LoadDestItem({"note", "", "", false});
    o->LoadDestItem({"amount", "", "", false});
    o->LoadDestItem({"born", "dd/mm/yyyy", "", false});
    // This format is left to be found from the sample rows, so the sample must be read before the
    // first row is written. The format of born is fixed and must not be guessed.
    o->LoadDestItem({"seen", "auto detect", "", false});
    o->Refresh();
    // The writer is created last, once the table options and the field map are complete.
    o->CreateDataWriter();
    return o;
  }

  // Writes the rows as the run engine drives a file writer.
  void WriteScript(TTableDestOptions& o, const std::vector<std::vector<std::string>>& rows) {
    TDataWriter& w = *o.DataWriter();
    TTableStruct source;
    // The source names differ from the destination's on purpose: values reach their columns by
    // position.
    InitTextSource(source, {"c1", "c2", "c3", "c4", "c5", "c6"});
    if (w.NeedSourceTableStruct()) w.InitBySourceTableStruct(source);
    TSampleRows sample(rows.begin(), rows.end());
    if (w.NeedSourceSample()) w.ReadSourceSample(sample);
    // The cast throws if the options produced another kind of writer, which fails the test at
    // once.
    WriteRows(dynamic_cast<TSqlWriter&>(w), rows);
  }

  TMysqlParsers FParsers;
  TTempDir FDir;
  std::unique_ptr<TScratchMySQL> FScratch;
  // Declared after FScratch, so this connection is destroyed before the scratch database it uses.
  std::unique_ptr<TDBObjectFactory> FDBObject;
};

// Values that a script could easily let the server read differently.
const std::vector<std::vector<std::string>> kHostile = {
    {"1", "O'Brien; -- not a comment", "back\\slash \\' \\n /* x */ # y", "12.50", "05/01/2024",
     "2024-01-05 13:45:10"},
    {"2", "line\r\nbreak\nand\rcr", "\xF0\x9F\x98\x80 four bytes, \xC3\xBC two", "-3", "", "N/A"},
    {"3", "N/A", "null", "n/a", "28/02/2024", "2024-02-28 00:00:00"},
    {"4", "'); drop table h; --", "nul\0byte, ctrl-Z \x1A, tab\t."s, "0.5", "29/02/2024",
     "2024-12-31 23:59:59"},
};

// What the server must hold after kHostile was loaded. The decimal column pads -3 to -3.00, and
// 05/01/2024 is 5 January by the format dd/mm/yyyy. "null" and "n/a" become NULL even in columns
// without a marker of their own. The s suffix keeps the length of the literal, so the text does
// not end at its embedded zero byte.
const TTable kHostileTable = {
    {"1", "O'Brien; -- not a comment", "back\\slash \\' \\n /* x */ # y", "12.50", "2024-01-05",
     "2024-01-05 13:45:10"},
    {"2", "line\r\nbreak\nand\rcr", "\xF0\x9F\x98\x80 four bytes, \xC3\xBC two", "-3.00", std::nullopt, std::nullopt},
    {"3", std::nullopt, std::nullopt, std::nullopt, "2024-02-28", "2024-02-28 00:00:00"},
    {"4", "'); drop table h; --", "nul\0byte, ctrl-Z \x1A, tab\t."s, "0.50", "2024-02-29",
     "2024-12-31 23:59:59"},
};

}  // namespace

TEST_F(SqlWriterScript, EveryLoadTypeRecreatesTheFixtureExactly) {
  struct TCase {
    const char* LoadType;
    const char* Before;  // rows in the table before the script runs
    int Statements;
    TTable Extra;        // rows the script must leave alone
  };
  // Each load type starts from rows that would expose a mistake. Replace counts five statements,
  // one delete and four inserts, and must remove row 99. Update needs its four rows to exist,
  // since it adds none. Upsert meets an existing row 2, which it overwrites, and a row 99, which
  // it must keep.
  const TCase cases[] = {
      {"Append", "", 4, {}},
      {"Replace", "(1,'old',null,1,null,null),(99,'gone',null,null,null,null)", 5, {}},
      {"Update", "(1,'a','b',1,null,null),(2,'a','b',1,null,null),(3,'a','b',1,null,null),(4,'a','b',1,null,null)",
       4, {}},
      {"Upsert", "(2,'old','old',7,'2000-01-01',null),(99,'kept',null,null,null,null)", 4,
       {{"99", "kept", std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.LoadType);
    Checker().Exec("delete from h");
    if (*c.Before) Checker().Exec(std::string("insert into h values ") + c.Before);
    auto o = Options(c.LoadType, "UTF-8");
    WriteScript(*o, kHostile);
    const std::string script = ReadWholeFile(FDir.File("out/h.sql"));
    // The zero byte in row 4 must be written as an escape, never raw.
    EXPECT_EQ(script.find('\0'), std::string::npos);
    const TClientRun run = RunClientScript(FScratch->Database(), FDir.File("out/h.sql"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Statements, c.Statements) << run.Output;
    TTable expected = kHostileTable;
    // The extra row has id 99 and so sorts behind the four fixture rows, as in the query of Table.
    expected.insert(expected.end(), c.Extra.begin(), c.Extra.end());
    EXPECT_EQ(Table(), expected) << script;
  }
}

TEST_F(SqlWriterScript, ReplaceScriptWithByteOrderMarkStartsWithTheDelete) {
  Checker().Exec("insert into h (id, name) values (5, 'old')");
  auto o = Options("Replace", "UTF-8 + BOM");
  EXPECT_EQ(o->DataWriter()->GetDescription(), "To File: " + FDir.File("out/h.sql"));
  WriteScript(*o, {{"7", "x", "y", "1", "01/02/2024", "2024-02-01 00:00:00"}});
  const std::string script = ReadWholeFile(FDir.File("out/h.sql"));
  // The delete names the database as well as the table, unlike the hand-made structure above,
  // which has no schema.
  const std::string head = "\xEF\xBB\xBF" "delete from `" + FScratch->Database() + "`.`h`;\r\n";
  EXPECT_EQ(script.substr(0, head.size()), head);
  const TClientRun run = RunClientScript(FScratch->Database(), FDir.File("out/h.sql"));
  ASSERT_EQ(run.Status, 0) << run.Output;
  // Row 5 is gone and only row 7 is left, so the client ran the delete although a byte order mark
  // stands in front of it.
  EXPECT_EQ(Table(), (TTable{{"7", "x", "y", "1.00", "2024-02-01", "2024-02-01 00:00:00"}}));
}

TEST_F(SqlWriterScript, DateFormatChosenInTheFieldMapSurvivesTheSample) {
  // Every value reads as month/day as well: only the chosen format tells.
  auto o = Options("Append", "UTF-8");
  WriteScript(*o, {{"1", "a", "", "1", "05/01/2024", "2024-01-05 00:00:00"},
                   {"2", "b", "", "2", "02/03/2024", "2024-03-02 00:00:00"}});
  EXPECT_EQ(o->TableStruct().DateFormats.Values("born"), "dd/mm/yyyy");
  const TClientRun run = RunClientScript(FScratch->Database(), FDir.File("out/h.sql"));
  ASSERT_EQ(run.Status, 0) << run.Output;
  const TTable t = Table();
  ASSERT_EQ(t.size(), 2u);
  // Read as month/day, the two values would have given 2024-05-01 and 2024-02-03.
  EXPECT_EQ(t[0][4], "2024-01-05");
  EXPECT_EQ(t[1][4], "2024-03-02");
}

TEST_F(SqlWriterScript, UpdateKeyThatIsNoColumnIsRefusedBeforeTheFileIsTouched) {
  auto o = Options("Update", "UTF-8");
  ForceDirectories(FDir.File("out"));
  WriteWholeFile(FDir.File("out/h.sql"), "previous");
  // Changed after the writer was created, so the writer has to look at the key again in
  // BeforeWork, while the old file is still untouched.
  o->TableStruct().UpdateKey = "nope";
  EXPECT_NE(ErrorOf([&] { o->DataWriter()->BeforeWork(); }), "(no exception)");
  EXPECT_EQ(ReadWholeFile(FDir.File("out/h.sql")), "previous");
}
