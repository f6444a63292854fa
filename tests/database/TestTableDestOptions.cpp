/*
 * Checks the options of a destination table: how they are stored in a settings file, which writer
 * they choose and what they read from a real table. The first tests work without a database and
 * compare the saved text, the reloaded model and the error messages. The others use a scratch
 * MariaDB database, where Refresh fills the table structure from the server and PrepareConvert
 * makes the writer ready for rows. The selected fields link both halves, as they are saved as text
 * and also narrow the structure the writer works on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DatabaseTestConnection.h"
#include "TestSupport.h"
#include "UAppConfig.h"
#include "UAppSettings.h"
#include "UAppSlots.h"
#include "UBatchOperateExecutor.h"
#include "UDBConvertObjectFactory.h"
#include "UDBObjectFactory.h"
#include "UDateFormatParser.h"
#include "UIniFile.h"
#include "UMysqlWriter.h"
#include "USqlWriter.h"
#include "USysUtils.h"
#include "UTableDestOptions.h"
#include "UUniDBWriter.h"

namespace {


// Options without a database: keys, fields and writer choice only.
std::unique_ptr<TTableDestOptions> NewOffline() { return NewModel<TTableDestOptions>(nullptr, nullptr); }

// name|date format|null marker of every selected field, joined by ";".
std::string Items(const TTableDestOptions& o) {
  // Putting the fields on one line lets a single comparison check their number, order, formats and
  // markers.
  std::string s;
  for (int i = 0; i < o.GetDestFieldCount(); ++i)
    s += (i ? ";" : "") + o.GetDestFieldName(i) + "|" + o.GetDateFormat(i) + "|" + o.GetNullIf(i);
  return s;
}

// loadTypeBefore is set ahead of loading, so a case can show whether a value already in the model
// survives or is replaced by what the file says.
std::unique_ptr<TTableDestOptions> LoadText(const TTempDir& dir, const std::string& text,
                                            const std::string& loadTypeBefore = {}) {
  const std::string file = dir.File("load.ini");
  WriteWholeFile(file, "[Load]\r\n" + text);
  auto o = NewOffline();
  o->TableOptions().LoadType = loadTypeBefore;
  o->LoadFromFile(file, "Load");
  return o;
}

}  // namespace

TEST(TableDestOptions, SavesEveryKeyAndLoadsItBack) {
  TTempDir dir;
  auto o = NewOffline();
  o->SchemaOptions().DestSchema = "shop";
  o->TableOptions().DestTable = "orders";
  o->TableOptions().LoadType = "Upsert";
  o->TableOptions().UpdateKey = "id";
  o->TableOptions().SaveTo = "SQL File";
  o->TableOptions().SaveToSqlFile = "/tmp/out.sql";
  o->TableOptions().SqlToSqlEncoding = "UTF-8 + BOM";
  o->LoadDestItem({"id", "", "", false});
  // This marker begins with the same "#" that separates the parts of a stored field, which makes
  // it the hard case for reading the text back.
  o->LoadDestItem({"born", "yyyy-mm-dd", "#N/A", false});
  o->LoadDestItem({"note", "", "n/a", false});

  const std::string file = dir.File("s.ini");
  // A foreign key is placed in the section first, to show that saving updates the section and does
  // not rewrite it.
  WriteWholeFile(file, "[Load]\r\nOther=kept\r\n");
  o->SaveToFile(file, "Load");
  // A field is stored as name, type, date format and null marker. The types are empty here because
  // no structure was read. In "born##yyyy-mm-dd##N/A" the first three separators end the first
  // three parts, and all that follows is the marker, "#N/A".
  EXPECT_EQ(ReadWholeFile(file),
            "[Load]\r\nOther=kept\r\nDestSchema=shop\r\nDestTable=orders\r\nLoadType=3\r\nUpdateKey=id\r\n"
            "SaveTo=SQL File\r\nSaveToSqlFile=/tmp/out.sql\r\nSqlToSqlEncoding=UTF-8 + BOM\r\n"
            "DestFields=id###|born##yyyy-mm-dd##N/A|note###n/a\r\n");

  auto back = NewOffline();
  back->LoadFromFile(file, "Load");
  EXPECT_TRUE(back->Equals(*o));
  EXPECT_EQ(Items(*back), "id||;born|yyyy-mm-dd|#N/A;note||n/a");
  // The file has no key for this copy; loading fills it from DestSchema.
  EXPECT_EQ(back->TableOptions().Schema, "shop");
  EXPECT_EQ(back->GetUpdateKey(), "id");
  EXPECT_TRUE(back->IsSaveToSqlFile());

  // Loading again replaces the fields instead of adding to them.
  back->LoadFromFile(file, "Load");
  EXPECT_EQ(back->GetDestFieldCount(), 3);
  // A malformed text leaves the fields as they were.
  EXPECT_EQ(ErrorOf([&] { back->SetDestFieldsText("x#int##|a#b"); }),
            "TTableDestOptions.LoadFromFile, Parse Fields Error.");
  // The first field of the rejected text, "x#int##", was well formed, yet it was not added: the
  // whole text must parse before the present fields are replaced.
  EXPECT_EQ(Items(*back), "id||;born|yyyy-mm-dd|#N/A;note||n/a");

  // Unlike the schema copy changed below, the encoding is part of the comparison.
  back->TableOptions().SqlToSqlEncoding = "Unicode";
  EXPECT_FALSE(back->Equals(*o));
  back->TableOptions().SqlToSqlEncoding = "UTF-8 + BOM";
  back->TableOptions().Schema = "another";  // the interface copy is not compared
  EXPECT_TRUE(back->Equals(*o));
}

TEST(TableDestOptions, ReadsOlderKeysAndDefaults) {
  struct TCase {
    const char* Text;
    const char* LoadTypeBefore;
    // Two further forms announce an error: "PARSE" for a malformed field text, and "LOADTYPE "
    // followed by the refused value.
    const char* Expected;  // schema|table|load type|update key|save to|items
  };
  // The newer key wins over the older one unless it is empty: with DestSchema= and Schema=s the
  // schema is s. Older field lists come in two shapes, name,type,format,marker with commas and
  // name*type*marker with stars, the second having no date format. An absent or empty LoadType
  // gives Append, even if the model held Upsert before.
  const TCase cases[] = {
      {"", "", "||Append||Database Table|"},
      {"Schema=s\r\nTable=t\r\n", "", "s|t|Append||Database Table|"},
      {"DestSchema=\r\nSchema=s\r\nDestTable=\r\nTable=t\r\n", "", "s|t|Append||Database Table|"},
      {"DestSchema=new\r\nSchema=old\r\nDestTable=n\r\nTable=o\r\n", "", "new|n|Append||Database Table|"},
      {"LoadType=1\r\n", "", "||Replace||Database Table|"},
      {"LoadType=2\r\nUpdateKey=k\r\n", "", "||Update|k|Database Table|"},
      {"LoadType=3\r\n", "Append", "||Upsert||Database Table|"},
      {"LoadType=\r\n", "Upsert", "||Append||Database Table|"},
      // Only the stored numbers: nothing else is guessed at, nor is an
      // earlier load type kept.
      {"LoadType=5\r\n", "Upsert", "LOADTYPE 5"},
      {"LoadType=-1\r\n", "Update", "LOADTYPE -1"},
      {"LoadType=Update\r\n", "Replace", "LOADTYPE Update"},
      {"LoadType=1.0\r\n", "", "LOADTYPE 1.0"},
      {"SaveToSql=1\r\n", "", "||Append||SQL File|"},
      {"SaveToSql=0\r\n", "", "||Append||Database Table|"},
      {"SaveTo=Database Table\r\nSaveToSql=1\r\n", "", "||Append||Database Table|"},
      {"Fields=a,int,,x|b,date,yyyy-mm-dd,N/A\r\n", "", "||Append||Database Table|a||x;b|yyyy-mm-dd|N/A"},
      {"Fields=a*int*NULL|b*text*-\r\n", "", "||Append||Database Table|a||NULL;b||-"},
      {"DestFields=a#int#x\r\nFields=z,int,,\r\n", "", "||Append||Database Table|a||x"},
      {"DestFields=id#int##|born#date#yyyy-mm-dd#N/A\r\n", "",
       "||Append||Database Table|id||;born|yyyy-mm-dd|N/A"},
      {"DestFields=plain\r\n", "", "PARSE"},
      {"DestFields=a#b\r\n", "", "PARSE"},
      {"DestFields=a#int##|\r\n", "", "PARSE"},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::unique_ptr<TTableDestOptions> o;
    // If loading throws, the assignment never happens and o stays null, so both error branches
    // must leave the round before o is used.
    const std::string error = ErrorOf([&] { o = LoadText(dir, c.Text, c.LoadTypeBefore); });
    if (std::string(c.Expected) == "PARSE") {
      EXPECT_EQ(error, "TTableDestOptions.LoadFromFile, Parse Fields Error.");
      continue;
    }
    if (std::string(c.Expected).starts_with("LOADTYPE ")) {
      // The prefix "LOADTYPE " is nine characters long, so "LOADTYPE 1.0" leaves "1.0", the text
      // the message has to quote unchanged.
      EXPECT_EQ(error, "Session file \"" + dir.File("load.ini") + "\": \"LoadType\" is \"" +
                           std::string(c.Expected).substr(9) +
                           "\", but it must be one of 0 (Append), 1 (Replace), 2 (Update), 3 (Upsert).");
      continue;
    }
    // This has to be an ASSERT, because the next check dereferences o, which is null after an
    // unexpected error.
    ASSERT_EQ(error, "(no exception)");
    EXPECT_EQ(o->GetSchema() + "|" + o->GetTable() + "|" + o->GetLoadType() + "|" + o->GetUpdateKey() + "|" +
                  o->GetSaveTo() + "|" + Items(*o),
              c.Expected);
  }
}

TEST(TableDestOptions, SavingNeverMakesAnEmptyLoadTypeReplace) {
  TTempDir dir;
  const std::string file = dir.File("s.ini");
  struct TCase {
    const char* LoadType;
    const char* Expected;  // "LoadType" line in the file, then the reloaded load type
  };
  // The lower case "update" is stored as 2 and comes back as Update, so the load type is matched
  // without regard to case.
  const TCase cases[] = {
      {"", "0|Append"},
      {"Append", "0|Append"},
      {"Replace", "1|Replace"},
      {"update", "2|Update"},
      {"Upsert", "3|Upsert"},
      // No page makes this; the key goes, so an older "Replace" cannot return.
      {"Struct Only", "(none)|Append"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.LoadType);
    // The file starts out with Replace, so a save that skipped the key would show up as Replace
    // after reloading.
    WriteWholeFile(file, "[Load]\r\nLoadType=1\r\n");
    auto o = NewOffline();
    o->TableOptions().LoadType = c.LoadType;
    o->SaveToFile(file, "Load");
    const TIniFile ini(file, false);
    // The raw text is read apart from the model because a missing key and a stored 0 both load as
    // Append.
    const std::string written =
        ini.ValueExists("Load", "LoadType") ? ini.ReadString("Load", "LoadType") : std::string("(none)");
    auto back = NewOffline();
    back->LoadFromFile(file, "Load");
    EXPECT_EQ(written + "|" + back->GetLoadType(), c.Expected);
  }
  auto o = NewOffline();
  o->SaveToFile(file, "Load");
  // After saving, the model itself reports Append too, in line with the 0 that an empty load type
  // is stored as.
  EXPECT_EQ(o->GetLoadType(), "Append");
}

TEST(TableDestOptions, UpdateKeyIsWrittenOnlyForUpdateAndUpsert) {
  TTempDir dir;
  const std::string file = dir.File("s.ini");
  for (const char* loadType : {"Append", "Replace", "Update", "Upsert"}) {
    // The file is emptied for each round, so a key found afterwards was written by this load type
    // and not by an earlier one.
    WriteWholeFile(file, "");
    auto o = NewOffline();
    o->TableOptions().LoadType = loadType;
    o->TableOptions().UpdateKey = "id";
    o->SaveToFile(file, "Load");
    const bool keyed = std::string(loadType) == "Update" || std::string(loadType) == "Upsert";
    EXPECT_EQ(TIniFile(file, false).ValueExists("Load", "UpdateKey"), keyed) << loadType;
  }
}

TEST(TableDestOptions, SqlFileWithoutPathIsRefused) {
  auto o = NewOffline();
  o->TableOptions().SaveTo = "SQL File";
  // A path of blanks counts as no path at all.
  for (const char* path : {"", "   "}) {
    o->TableOptions().SaveToSqlFile = path;
    EXPECT_EQ(ErrorOf([&] { o->CreateDataWriter(); }),
              "Save To is \"SQL File\" but no SQL file name is given. Nothing was written.");
    // The refusal comes before any writer is chosen, so a caller who ignores the error has nothing
    // to write with.
    EXPECT_EQ(o->DataWriter(), nullptr);
  }
  o->TableOptions().SaveToSqlFile = "/tmp/x/out_#yyyy#.sql";
  o->TableOptions().SqlToSqlEncoding = "Unicode";
  o->CreateDataWriter();
  ASSERT_EQ(o->DataWriter(), o->SqlWriter());
  // The date placeholder is still unexpanded at this point; choosing the writer only hands the
  // name over.
  EXPECT_EQ(o->SqlWriter()->FileName(), "/tmp/x/out_#yyyy#.sql");
  EXPECT_EQ(o->SqlWriter()->EncodingName(), "Unicode");
  EXPECT_EQ(o->GetDestDescription(), "/tmp/x/out_#yyyy#.sql");

  // Without a database writer the table cannot be the target either.
  o->TableOptions().SaveTo = "Database Table";
  // The blanks around the name are gone in the message, as they are in GetDestItemName.
  o->TableOptions().DestTable = " t ";
  EXPECT_EQ(ErrorOf([&] { o->CreateDataWriter(); }), "There is no database writer for the destination t.");
}

TEST(TableDestOptions, NamesAndConvertFlag) {
  auto o = NewOffline();
  o->TableOptions().DestTable = "  orders ";
  EXPECT_EQ(o->GetDestItemName(), "orders");
  // Without a connection the part after "DB:" stays empty, and without a schema the table stands
  // alone, with no leading dot.
  EXPECT_EQ(o->GetDestDescription(), "DB: , Table: orders");
  o->SchemaOptions().DestSchema = " shop ";
  EXPECT_EQ(o->GetDestDescription(), "DB: , Table: shop.orders");
  EXPECT_TRUE(o->NeedConvertData());
  o->TableOptions().LoadType = "Struct Only";
  // A run that only makes the structure has no rows to convert.
  EXPECT_FALSE(o->NeedConvertData());
  // A blank table name reads nothing: no database is needed.
  o->TableOptions().DestTable = "  ";
  o->LoadDestItem({"a", "", "", false});
  o->Refresh();
  EXPECT_TRUE(o->TableStruct().FieldNames.Empty());
  // The structure is given Replace although the options say "Struct Only", and it receives this
  // even when the blank name keeps the columns from being read.
  EXPECT_EQ(o->TableStruct().LoadType, "Replace");
}

// ---- against the throwaway MariaDB ----

namespace {

class TableDestOptionsDb : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    // The scratch database comes first, because the connection below is opened on its name.
    FScratch = std::make_unique<TScratchMySQL>("dest");
    FDBObject = std::make_unique<TDBObjectFactory>("MySQL");
    TUniConnection& c = *FDBObject->GetConnection();
    TScratchMySQL::Configure(c);
    c.SetDatabase(FScratch->Database());
    c.Connect();
    // The convert factory is given the address of a connection owned by FDBObject, so it must not
    // be used after that object is gone.
    FConvert.SetConnection(&c);
    // The checker has a connection of its own. Selecting the database there lets the tests name
    // their tables without a schema in its statements.
    FScratch->Checker().Exec("use `" + FScratch->Database() + "`");
    FScratch->Checker().Exec(
        "create table wide (id int not null primary key, big bigint, price decimal(10,2), flag tinyint(1),"
        " born date, seen datetime, note text, pic blob, raw varbinary(16))");
  }
  TUniConnection& Connection() { return *FDBObject->GetConnection(); }
  // No convert factory is passed, so these options serve to read structures and fields, not to
  // write to a table.
  std::unique_ptr<TTableDestOptions> NewOptions() { return NewModel<TTableDestOptions>(FDBObject.get(), nullptr); }
  // Options whose database writer comes from the factory of the program's
  // writers.
  std::unique_ptr<TTableDestOptions> NewOptionsWithWriter() {
    // The slots object ends with this function, so the registered writers are there while NewModel
    // builds the options, which is when the writer has to be obtained.
    TScopedAppSlots slots;
    RegisterDatabaseWriters();
    return NewModel<TTableDestOptions>(FDBObject.get(), &FConvert);
  }

  // Members are destroyed in reverse order: the convert factory goes before the connection it
  // points to, and the connection before the scratch database it is opened on.
  std::unique_ptr<TScratchMySQL> FScratch;
  std::unique_ptr<TDBObjectFactory> FDBObject;
  TDBConvertObjectFactory FConvert;
};

}  // namespace

TEST_F(TableDestOptionsDb, FillStructReadsTheRealTable) {
  auto o = NewOptions();
  // No schema was set, so both values come from the database the connection is using.
  EXPECT_EQ(o->GetSchema(), FScratch->Database());
  EXPECT_EQ(o->TableOptions().Schema, FScratch->Database());
  EXPECT_EQ(o->TableStruct().DBType(), "MySQL");

  o->TableOptions().DestTable = "wide";
  o->TableOptions().LoadType = "Update";
  o->TableOptions().UpdateKey = "id";
  o->Refresh();
  const TDBTableStruct& s = o->TableStruct();
  // DBFieldNames holds the columns of the table and FieldNames those to be written. With no field
  // selected the two are the same.
  EXPECT_EQ(s.DBFieldNames.Join(","), "id,big,price,flag,born,seen,note,pic,raw");
  EXPECT_EQ(s.FieldNames.Join(","), "id,big,price,flag,born,seen,note,pic,raw");
  EXPECT_EQ(s.FieldDBTypes.Join("|"),
            "id=int(11)|big=bigint(20)|price=decimal(10,2)|flag=tinyint(1)|born=date|seen=datetime|note=text|"
            "pic=blob|raw=varbinary(16)");
  // The field kind follows the column type the server reports: tinyint(1) is an ftSmallint here,
  // not a boolean, and decimal(10,2) is an ftBCD, not a float.
  EXPECT_EQ(s.GetFieldTypesText().Join("|"),
            "id=ftInteger|big=ftLargeint|price=ftBCD|flag=ftSmallint|born=ftDate|seen=ftDateTime|note=ftMemo|"
            "pic=ftBlob|raw=ftVarBytes");
  EXPECT_EQ(s.Schema + "|" + s.TableName + "|" + s.LoadType + "|" + s.UpdateKey,
            FScratch->Database() + "|wide|Update|id");
  EXPECT_EQ(o->GetDestFieldNames().Join(","), "id,big,price,flag,born,seen,note,pic,raw");
}

TEST_F(TableDestOptionsDb, SelectedFieldsNarrowTheStructure) {
  auto o = NewOptions();
  o->TableOptions().DestTable = "wide";
  // The fields are selected in the opposite order to the table, where id comes first, so the check
  // below shows that the order of selection decides.
  o->LoadDestItem({"born", "dd/mm/yyyy", "N/A", false});
  o->LoadDestItem({"id", "", "", false});
  o->Refresh();
  const TDBTableStruct& s = o->TableStruct();
  EXPECT_EQ(s.FieldNames.Join(","), "born,id");
  EXPECT_EQ(s.DBFieldNames.Count(), 9);
  // Only fields that have a format or a marker are listed, so id appears in neither list.
  EXPECT_EQ(s.DateFormats.Join("|"), "born=dd/mm/yyyy");
  EXPECT_EQ(s.NullIfs.Join("|"), "born=N/A");
  EXPECT_EQ(s.LoadType, "");  // a model never given a load type stays without one
  // Now that the structure is known the type part is filled in, such as int(11) for id, where a
  // model without a database leaves it empty.
  EXPECT_EQ(o->GetDestFieldsText(), "born#date#dd/mm/yyyy#N/A|id#int(11)##");
  // The first part lists just the two selected fields, in their order, and the second all nine
  // columns in table order.
  EXPECT_EQ(o->Describe(),
            "DataConvertModel class TTableDestOptions\r\nDest Field Type:\r\nborn=ftDate\r\nid=ftInteger\r\n"
            "Dest All Field DB Type:\r\nid=int(11)\r\nbig=bigint(20)\r\nprice=decimal(10,2)\r\nflag=tinyint(1)\r\n"
            "born=date\r\nseen=datetime\r\nnote=text\r\npic=blob\r\nraw=varbinary(16)");
  EXPECT_EQ(o->GetDestDescription(), "DB: " + TTestDb::User() + "@" + TTestDb::Host() + ":" +
                                         IntToStr(TTestDb::Port()) + ":" + FScratch->Database() +
                                         ", Table: " + FScratch->Database() + ".wide");
}

TEST_F(TableDestOptionsDb, AutoDetectOnlyForDateAndTimeColumns) {
  // The columns b to e cover the date and time types; a and f are there to show that others get no
  // format.
  FScratch->Checker().Exec("create table d (a int, b date, c time, d datetime, e timestamp, f varchar(9))");
  auto o = NewOptions();
  o->TableOptions().DestTable = "d";
  o->Refresh();
  // The structure must have been read before this call, as the column types decide which fields
  // get a format. With no field selected it also selects all columns of the table.
  o->AddAutoDetectDateFormats();
  EXPECT_EQ(o->DestFieldNames.Join(","), "a,b,c,d,e,f");
  EXPECT_EQ(o->DateFormats.Join("|"), "b=auto detect|c=auto detect|d=auto detect|e=auto detect");
  EXPECT_TRUE(o->NullIfs.Empty());
  // The matcher asks the structure: a name that is not a column raises.
  EXPECT_EQ(ErrorOf([&] { o->AddDestItem({"nope", "yyyy", "", false}); }), "Dictionary key does not exist");
}

TEST_F(TableDestOptionsDb, MissingTableRaisesTheServerError) {
  auto o = NewOptions();
  o->TableOptions().DestTable = "nothing_here";
  // The error of the server has to come through Refresh, or a wrong table name would look like a
  // table without columns.
  const std::string error = ErrorOf([&] { o->Refresh(); });
  EXPECT_NE(error.find("nothing_here"), std::string::npos) << error;
  EXPECT_NE(error.find("doesn't exist"), std::string::npos) << error;
}

TEST_F(TableDestOptionsDb, EmptySchemaUsesTheConnectionsDatabase) {
  auto o = NewOptions();
  // This clears the schema that the new model took from the connection, so the lookup has to find
  // the table without one.
  o->SchemaOptions().DestSchema = "";
  o->TableOptions().DestTable = "wide";
  o->Refresh();
  EXPECT_EQ(o->TableStruct().FieldDBTypes.Values("raw"), "varbinary(16)");
  EXPECT_EQ(o->TableStruct().FieldNames.Count(), 9);
}

TEST_F(TableDestOptionsDb, DatabaseWriterComesFromTheFactory) {
  std::unique_ptr<TTableDestOptions> o = NewOptionsWithWriter();
  ASSERT_NE(o->DBWriter(), nullptr);
  o->TableOptions().DestTable = "wide";
  o->TableOptions().LoadType = "Append";
  o->LoadDestItem({"id", "", "", false});
  o->LoadDestItem({"note", "", "-", false});
  // This both reads the table and picks the writer. It comes after the fields are selected, since
  // the order of the writer's fields follows them and SetValue below addresses them by position: 0
  // is id and 1 is note.
  o->PrepareConvert();
  ASSERT_EQ(o->DataWriter(), o->DBWriter());
  EXPECT_EQ(o->DataWriter()->GetDescription(), "To Table: `" + FScratch->Database() + "`.`wide`");
  EXPECT_EQ(o->DataWriter()->GetFieldNames().Join(","), "id,note");

  TDataWriter& w = *o->DataWriter();
  // The rows go in between BeforeWork and AfterWork, each opened by NewRow and closed by Write.
  // FlushBatch follows the last row, so that rows still held in a batch are sent before the table
  // is queried.
  w.BeforeWork();
  const std::vector<std::array<const char*, 2>> rows = {{"1", "one"}, {"2", "-"}};
  for (const auto& row : rows) {
    w.NewRow();
    w.SetValue(0, row[0]);
    w.SetValue(1, row[1]);
    w.Write();
  }
  w.FlushBatch();
  w.AfterWork();
  // The second note equals the null marker "-" and is therefore stored as null, not as a dash.
  EXPECT_EQ(FScratch->Checker().Query("select id, note from wide order by id"),
            (std::vector<std::vector<std::optional<std::string>>>{{"1", "one"}, {"2", std::nullopt}}));

  // "SQL File" without a path never falls back to the table.
  o->TableOptions().SaveTo = "SQL File";
  o->TableOptions().LoadType = "Replace";
  EXPECT_NE(ErrorOf([&] { o->PrepareConvert(); }), "(no exception)");
  // Both rows are still there, so the refused run, although set to Replace, did not touch the
  // table it had written to before.
  EXPECT_EQ(FScratch->Checker().Scalar("select count(*) from wide"), "2");
}

// The run's database writer is handed the write settings of conf.ini when
// the run prepares it, and keeps them for the run: a change of the file in
// between reaches the next run only. Its work runs on them.
TEST_F(TableDestOptionsDb, TheRunsWriterIsHandedTheWriteSettingsOfConfIniAsTheRunPreparesIt) {
  TTempDir home;
  const char* before = std::getenv("XDG_DATA_HOME");
  // The text is copied because the pointer from getenv may no longer be valid after setenv. The
  // optional keeps an unset variable apart from an empty one, which decides how it is put back at
  // the end.
  const std::optional<std::string> oldHome = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  // These calls come after the variable is set, so they write to the configuration in the
  // temporary folder and not to that of the user.
  WriteAppConfig("WriteSessions", "2");
  WriteAppConfig("WriteBufferMB", "5");
  FScratch->Checker().Exec("create table inno (id int primary key, note varchar(20)) engine=InnoDB");
  std::unique_ptr<TTableDestOptions> o = NewOptionsWithWriter();
  auto* writer = dynamic_cast<TUniDBWriter*>(o->DBWriter());
  ASSERT_NE(writer, nullptr);
  o->TableOptions().DestTable = "inno";
  o->TableOptions().LoadType = "Append";
  o->PrepareConvert();
  // The file changes after the run was prepared but before its work starts, the moment at which a
  // writer that read it late would pick up 4 and 7.
  WriteAppConfig("WriteSessions", "4");
  WriteAppConfig("WriteBufferMB", "7");
  EXPECT_EQ(writer->WriteSessions(), 2);
  // The setting is in megabytes and the writer keeps bytes: 5 << 20 is 5242880.
  EXPECT_EQ(writer->WriteSettings().BufferBytes, 5 << 20);
  writer->BeforeWork();
  // The executor is examined after BeforeWork, so the check covers what the work really uses and
  // not just the settings the writer holds.
  auto* batch = dynamic_cast<TBatchOperateExecutor*>(writer->Executor());
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->SessionCount(), 2);
  // The batch's share of the bound: a slot per session, the one being
  // filled and the rows written again, each value held three times.
  EXPECT_EQ(batch->ByteLimit(), TBatchBuffer::BatchShareFor(5 << 20, 3));
  writer->AfterWork();

  // Preparing the same writer again reads the file anew, so the values written during the first
  // run now apply.
  o->PrepareConvert();
  EXPECT_EQ(writer->WriteSessions(), 4);
  EXPECT_EQ(writer->WriteSettings().BufferBytes, 7 << 20);
  if (oldHome)
    ::setenv("XDG_DATA_HOME", oldHome->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  // The cached settings are dropped once the variable is back, so later tests do not go on with
  // the values from the temporary folder.
  TAppSettings::Invalidate();
}
