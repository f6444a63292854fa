// A file whose table does not exist yet, the whole way through: its parse
// settings are detected (delimiter, quote, header, column count, multi-line
// records), its column types and date formats are detected from its
// samples, the table is created from that structure (the create-table
// dialog accepted as proposed), the field map is built automatically onto
// the new table, and the program, started from the command line with the
// session those options save, loads the file; every value reads back as the
// file has it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppSlots.h"
#include "UCreateTableDialogHook.h"
#include "UDBObjectFactory.h"
#include "UDestTableCreator.h"
#include "UFieldsMapStringTranslator.h"
#include "UFieldsMapper.h"
#include "UPaths.h"
#include "USysUtils.h"
#include "UTableDestOptions.h"
#include "UTxtReadParser.h"
#include "UTxtSourceOptions.h"
#include "UUniConnection.h"

namespace {

std::string Program() { return ExtractFilePath(GetExecutablePath()) + "../tabulon"; }

// Presses OK on what the dialog proposes.
class AcceptingDialog : public TCreateTableDialogHook {
public:
  bool ShowModal() override { return CreateProposedTable(); }
};

class CreatedTableRun : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_TEST_DB();
    ASSERT_TRUE(FileExists(Program())) << "the program is not built: " << Program();
    FSchema = FDb.CreateScratchDatabase("created");
    FSlots->CreateTableDialogMaker = [] { return std::make_unique<AcceptingDialog>(); };
  }

  // The destination side, connected to the scratch database.
  void Connect(TDBObjectFactory& side) {
    TUniConnection& c = *side.GetConnection();
    c.SetServer(TTestDb::Host());
    c.SetPort(TTestDb::Port());
    c.SetUsername(TTestDb::User());
    c.SetPassword(TTestDb::Password());
    c.SetDatabase(FSchema);
    c.Connect();
  }

  // The session the wizard saves, the fields map given applied, in the
  // file name of the test's folder; the destination side is logged off.
  std::string SaveSession(const std::string& name, TDBObjectFactory& side, TTxtSourceOptions& source,
                          TTableDestOptions& dest, const std::string& map) {
    TFieldsMapStringTranslator translator;
    translator.SourceOptions = &source;
    translator.DestOptions = &dest;
    translator.Apply(map);
    side.GetConnection()->Disconnect();
    const std::string session = FDir.File(name);
    WriteWholeFile(session,
                   "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nErrorsToAllow=0\r\n");
    source.SaveToFile(session, "Load");
    dest.SaveToFile(session, "Load");
    return session;
  }

  // Runs the session from the command line, logging on with parameters.
  int Run(const std::string& session) {
    const std::string log = FDir.File("run.log");
    const std::string cmd = "env -u DISPLAY XDG_DATA_HOME='" + FDir.File("xdg") + "' '" + Program() + "' 'session=" +
                            session + "' 'logfile=" + log + "' 'server=" + TTestDb::Host() +
                            "' 'port=" + IntToStr(TTestDb::Port()) + "' 'username=" + TTestDb::User() +
                            "' 'password=" + TTestDb::Password() + "' 'database=" + FSchema + "' > '" +
                            FDir.File("stderr.txt") + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    FLog = FileExists(log) ? ReadWholeFile(log) : "";
    return WEXITSTATUS(rc);
  }

  TScopedAppSlots FSlots;
  TTestMariaDb FDb;
  TTempDir FDir;
  std::string FSchema;
  std::string FLog;
};

}  // namespace

TEST_F(CreatedTableRun, EveryValueReadsBackUnchanged) {
  // Column by column: leading zeros, 19-digit integers, a 20-digit number,
  // decimals, more digits than a double keeps, dates, date-times, fractional
  // seconds (also of a time of day), 4-byte UTF-8, quoted delimiters and line
  // breaks, empty values.
  const std::vector<std::vector<std::string>> rows = {
      {"Code", "BigCount", "Huge", "Amount", "Precise", "Day", "SeenAt", "Stamp", "Name", "Note", "Clock"},
      {"007", "1234567890123456789", "12345678901234567890", "1234567.89", "12345678.123456789", "2024-02-29",
       "2024-02-29 13:14:15", "2024-02-29 13:14:15.123456", "\xF0\x9F\x98\x80 smile", "Smith, J\r\nsecond line",
       "13:14:15.123456"},
      {"0001", "-9223372036854775808", "99999999999999999999", "-0.5", "0.1", "1999-12-31", "1999-12-31 23:59:59",
       "1999-12-31 23:59:59.000001", "\xF0\x9D\x84\x9E clef \xE6\x9D\x8E", "say \"hi\"", "23:59:59.000001"},
      {"42", "9223372036854775807", "1", "3.14159", "2.5", "2000-01-01", "2000-01-01 00:00:00",
       "2000-01-01 00:00:00.500000", "plain", "", "00:00:00.500000"},
      {"", "", "", "", "", "", "", "", "", "x", ""},
  };
  std::string csv;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      std::string v = row[i];
      if (v.find_first_of(",\"\r\n") != std::string::npos) v = "\"" + StringReplace(v, "\"", "\"\"", true) + "\"";
      csv += (i ? "," : "") + v;
    }
    csv += "\r\n";
  }
  const std::string file = FDir.File("Created Values.csv");
  WriteWholeFile(file, csv);

  // The open-file page: a new source on the file, its parse settings
  // guessed from the first records.
  auto source = NewModel<TTxtSourceOptions>();
  source->SetSourceFile(file);
  TTxtReadParser detector;
  ASSERT_EQ(detector.DetectInto(source->ParseOptions), "");
  EXPECT_EQ(source->GetDelimiter(), ',');
  EXPECT_EQ(source->GetQuote(), '"');  // from the record after the header
  EXPECT_TRUE(source->ParseOptions.Header);
  EXPECT_TRUE(source->GetMultiLine());  // the first record spans two lines
  EXPECT_EQ(detector.DetectedColumnCount(), 11);
  EXPECT_EQ(detector.ColumnNames().Join("|"), "Code|BigCount|Huge|Amount|Precise|Day|SeenAt|Stamp|Name|Note|Clock");
  source->Refresh();

  // The "Set Target" page: the table of the detected structure.
  TDBObjectFactory side("MySQL");
  Connect(side);
  TDestTableCreator creator(side);
  creator.TargetSchema = FSchema;
  creator.SetSource(source.get());
  ASSERT_TRUE(creator.Execute()) << creator.Command().Dialog().LastSql();
  const std::string table = creator.GetResultText();
  ASSERT_EQ(table, "created_values");
  EXPECT_EQ(source->GetFieldTypesText().Join("|"),
            "Code=ftString|BigCount=ftLargeint|Huge=ftString|Amount=ftFloat|Precise=ftString|Day=ftDate|"
            "SeenAt=ftDateTime|Stamp=ftTimeStamp|Name=ftString|Note=ftString|Clock=ftString");
  std::string types;
  for (const auto& r : FDb.Query("select column_name, column_type from information_schema.columns where table_schema='" +
                                 FSchema + "' and table_name='created_values' order by ordinal_position"))
    types += *r[0] + " " + *r[1] + "|";
  EXPECT_EQ(types,
            "code varchar(255)|bigcount bigint(20)|huge varchar(255)|amount double|precise varchar(255)|day date|"
            "seenat datetime|stamp datetime(6)|name varchar(255)|note varchar(255)|clock varchar(255)|");

  // The field map onto the new table: every column by its name, the date
  // columns with the formats found in the samples.
  auto dest = NewModel<TTableDestOptions>(&side, nullptr);
  dest->SchemaOptions().DestSchema = FSchema;
  dest->TableOptions().Schema = FSchema;
  dest->TableOptions().DestTable = table;
  dest->TableOptions().LoadType = "Append";
  dest->TableOptions().SaveTo = "Database Table";
  dest->Refresh();
  TFieldsMapper mapper;
  mapper.SourceOptions = source.get();
  mapper.DestOptions = dest.get();
  mapper.BuildAutoMap();
  EXPECT_EQ(mapper.MapString,
            "-1#Code#code##0|-1#BigCount#bigcount##0|-1#Huge#huge##0|-1#Amount#amount##0|-1#Precise#precise##0|"
            "-1#Day#day#yyyy-mm-dd#0|-1#SeenAt#seenat#yyyy-mm-dd hh24:mi:ss#0|"
            "-1#Stamp#stamp#yyyy-mm-dd hh24:mi:ss.ffffff#0|"
            "-1#Name#name##0|-1#Note#note##0|-1#Clock#clock##0");
  EXPECT_EQ(mapper.CheckMapString(mapper.MapString), "");

  // The session the wizard saves, run from the command line.
  const std::string session = SaveSession("created.ldr", side, *source, *dest, mapper.MapString);
  EXPECT_EQ(Run(session), 0) << FLog << ReadWholeFile(FDir.File("stderr.txt")) << ReadWholeFile(session);
  EXPECT_NE(FLog.find("Total Convert Records: 4"), std::string::npos) << FLog;

  const auto got = FDb.Query("select * from `" + FSchema + "`.created_values order by day is null, day");
  ASSERT_EQ(got.size(), rows.size() - 1) << FLog;
  // Rows in the order of their days, the row without one last.
  const size_t order[] = {2, 3, 1, 4};
  for (size_t r = 0; r < got.size(); ++r) {
    const auto& expected = rows[order[r]];
    for (size_t c = 0; c < expected.size(); ++c) {
      const auto& v = got[r][c];
      // An empty value of the file is an empty text or, where a text cannot
      // stand (numbers, dates), NULL.
      if (expected[c].empty()) {
        EXPECT_TRUE(!v || v->empty()) << rows[0][c] << ": " << v.value_or("<NULL>");
      } else {
        EXPECT_EQ(v.value_or("<NULL>"), expected[c]) << rows[0][c];
      }
    }
  }
}

// A ";" file with CR LF line ends, quoted only where a value needs it: row
// 7's note holds a line break, row 9's the delimiter and a doubled quote.
// The settings guessed from it load every row whole, none rejected.
TEST_F(CreatedTableRun, AFileQuotedOnlyWhereNeededLoadsEveryRowWhole) {
  std::string csv = "id;name;city;amount;day;note\r\n";
  for (int i = 1; i <= 200; ++i) {
    std::string note = "n" + std::to_string(i);
    if (i == 7) note = "\"first line\r\nsecond line\"";
    if (i == 9) note = "\"a; \"\"b\"\" c\"";
    csv += std::to_string(i) + ";name" + std::to_string(i) + ";Oslo;" + std::to_string(i) + ".50;2024-01-02;" + note +
           "\r\n";
  }
  const std::string file = FDir.File("Notes.csv");
  WriteWholeFile(file, csv);

  auto source = NewModel<TTxtSourceOptions>();
  source->SetSourceFile(file);
  TTxtReadParser detector;
  ASSERT_EQ(detector.DetectInto(source->ParseOptions), "");
  EXPECT_EQ(source->GetDelimiter(), ';');
  EXPECT_EQ(source->GetQuote(), '"');
  EXPECT_TRUE(source->ParseOptions.Header);
  EXPECT_TRUE(source->GetMultiLine());
  EXPECT_EQ(source->GetColumnCount(), 6);
  source->Refresh();

  TDBObjectFactory side("MySQL");
  Connect(side);
  TDestTableCreator creator(side);
  creator.TargetSchema = FSchema;
  creator.SetSource(source.get());
  ASSERT_TRUE(creator.Execute()) << creator.Command().Dialog().LastSql();
  ASSERT_EQ(creator.GetResultText(), "notes");
  auto dest = NewModel<TTableDestOptions>(&side, nullptr);
  dest->SchemaOptions().DestSchema = FSchema;
  dest->TableOptions().Schema = FSchema;
  dest->TableOptions().DestTable = "notes";
  dest->TableOptions().LoadType = "Append";
  dest->TableOptions().SaveTo = "Database Table";
  dest->Refresh();
  TFieldsMapper mapper;
  mapper.SourceOptions = source.get();
  mapper.DestOptions = dest.get();
  mapper.BuildAutoMap();
  const std::string session = SaveSession("notes.ldr", side, *source, *dest, mapper.MapString);
  EXPECT_EQ(Run(session), 0) << FLog << ReadWholeFile(FDir.File("stderr.txt"));
  EXPECT_NE(FLog.find("Total Convert Records: 200"), std::string::npos) << FLog;

  const std::string table = "`" + FSchema + "`.notes";
  EXPECT_EQ(FDb.Scalar("select count(*) from " + table), "200");
  EXPECT_EQ(FDb.Scalar("select count(distinct id) from " + table + " where id between 1 and 200"), "200");
  EXPECT_EQ(FDb.Scalar("select note from " + table + " where id = 7"), "first line\r\nsecond line");
  EXPECT_EQ(FDb.Scalar("select note from " + table + " where id = 9"), "a; \"b\" c");
  EXPECT_EQ(FDb.Scalar("select concat(name, '|', city, '|', note) from " + table + " where id = 8"), "name8|Oslo|n8");
}
