/*
 * Exercises the text form of a column mapping: parsing it, building it, checking it and applying
 * it. The first two tests turn map strings into entries and back with neither a source nor a
 * destination. The fixture tests use a small comma-separated file and a destination that is just a
 * list of field names. There the mapper pairs source columns with destination fields into a map
 * string, and the translator turns such a string into selected columns on the source and field
 * names, date formats and numeric fields on the destination. Both are given plain pointers to the
 * two sides before their first call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UDestOptions.h"
#include "UFieldsMapItemInfo.h"
#include "UFieldsMapStringTranslator.h"
#include "UFieldsMapper.h"
#include "UFileDateFormatMatcher.h"
#include "UTableStruct.h"
#include "UTxtSourceOptions.h"

namespace {

// A destination with a given list of fields; the date formats are those
// that file destinations find in the sample rows.
class TFieldListDest : public TDestOptions {
public:
  TStringList Fields;
  bool NewFields = false;

  TStringList GetDestFieldNames() override { return Fields; }
  bool AllowsNewFields() override { return NewFields; }
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  void CreateSubObjects() override { SetDateFormatMatcher(std::make_unique<TFileDateFormatMatcher>(FStruct)); }
  void CreateDataWriter() override {}
  std::string GetDestDescription() override { return "fields"; }
  std::string GetDestItemName() override { return "fields"; }
  void AddAutoDetectDateFormats() override {}

private:
  TTableStruct FStruct;
};

// The file must exist and the delimiter and header flag must be set before Refresh, so that what
// it reads reflects all three. The source points into dir, so dir has to outlive it.
std::unique_ptr<TTxtSourceOptions> CsvSource(const TTempDir& dir, const std::string& text) {
  const std::string file = dir.File("source.csv");
  WriteWholeFile(file, text);
  auto source = NewModel<TTxtSourceOptions>();
  source->SetSourceFile(file);
  source->SetDelimiter(',');
  source->SetHeader(true);
  source->Refresh();
  return source;
}

// Flattens entries into one comparable text: "+" or "-" for included or not, then source,
// destination and date format in brackets, "N" for numeric and "?" for a NullIf value.
// "-1#a#b#dd#-1" becomes "+[a][b][dd]N " with the closing blank. No case below expects a "?", so a
// stray NullIf value would show as a mismatch.
std::string Describe(const TFieldsMapItemInfos& items) {
  std::string out;
  for (const TFieldsMapItemInfo& i : items)
    out += std::string(i.Include ? "+" : "-") + "[" + i.SourceField + "][" + i.DestField + "][" + i.DateFormat + "]" +
           (i.IsNumeric ? "N" : "") + (i.NullIf.empty() ? "" : "?") + " ";
  return out;
}

// An entry is include#source#destination#date format#numeric, and "|" parts the entries. The last
// two parts may be left out when reading but are always written. Flags may be numbers or
// true/false in any of the spellings shown, and come back as -1 or 0: "2" is written as -1, "0.0"
// as 0.
TEST(FieldsMapString, ParsesAndWritesEntries) {
  const struct {
    std::string Map;
    std::string Parsed;
    std::string Written;  // as FieldsMapItemsToString writes the entries back
  } cases[] = {
      {"-1#a#b#yyyy-mm-dd#0|0#c###0", "+[a][b][yyyy-mm-dd] -[c][][] ", "-1#a#b#yyyy-mm-dd#0|0#c###0"},
      {"True#a#b|FALSE#c#", "+[a][b][] -[c][][] ", "-1#a#b##0|0#c###0"},
      {"1#a#b#dd#-1|2#c#d#f#true|0.0#e#f##0", "+[a][b][dd]N +[c][d][f]N -[e][f][] ", "-1#a#b#dd#-1|-1#c#d#f#-1|0#e#f##0"},
      // The whole string and each entry lose outer blanks, the parts keep them.
      {"  -1# a #b \r\n", "+[ a ][b][] ", "-1# a #b##0"},
      {"", "", ""},
      {" \r\n", "", ""},
      // Names holding the separators travel escaped.
      {"-1#Item %23#Item%7c No#%25#0", "+[Item #][Item| No][%] ", "-1#Item %23#Item%7C No#%25#0"},
      {"-1#50%#a%2#%7#0", "+[50%][a%2][%7] ", "-1#50%25#a%252#%257#0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Map);
    const TFieldsMapItemInfos items = ParseFieldsMapItems(c.Map);
    EXPECT_EQ(Describe(items), c.Parsed);
    EXPECT_EQ(FieldsMapItemsToString(items), c.Written);
    // The written text may differ from the input, so the round trip compares entries instead.
    // "a%2" holds no complete escape and is read literally, then written as "a%252", which reads
    // back as "a%2".
    EXPECT_EQ(Describe(ParseFieldsMapItems(FieldsMapItemsToString(items))), c.Parsed);
  }
}

// One bad entry fails the whole string. Entry numbers in the messages count from 1, and a closing
// "|" starts a second, empty entry, whereas a wholly empty string simply has no entries.
TEST(FieldsMapString, MalformedEntriesRaise) {
  EXPECT_EQ(ErrorOf([] { ParseFieldsMapItems("yes#a#b"); }), "'yes' is not a valid boolean value");
  EXPECT_EQ(ErrorOf([] { ParseFieldsMapItems("-1#a#b#f#maybe"); }), "'maybe' is not a valid boolean value");
  EXPECT_EQ(ErrorOf([] { ParseFieldsMapItems("-1#a#b|0#c"); }), "Field map entry #2 has fewer than three parts: 0#c");
  EXPECT_EQ(ErrorOf([] { ParseFieldsMapItems("-1#a#b|"); }), "Field map entry #2 has fewer than three parts: ");
}

// Dir is declared before Source because Source's initialiser writes its file there; members are
// also destroyed in reverse order, so the folder goes last. The fourth column name holds a "#",
// which makes every map in these tests depend on escaping.
class FieldsMapper : public ::testing::Test {
protected:
  TTempDir Dir;
  std::unique_ptr<TTxtSourceOptions> Source =
      CsvSource(Dir, "ID,Name,born,Item #\r\n1,Ann,2024-01-31,x\r\n2,Bob,2023-12-01,y\r\n");
  std::unique_ptr<TFieldListDest> Dest = NewModel<TFieldListDest>();
  TFieldsMapper Mapper;
  void SetUp() override {
    Mapper.SourceOptions = Source.get();
    Mapper.DestOptions = Dest.get();
  }
};

// Entries follow the order of the source columns, not that of the destination list, and carry the
// destination's own spelling, so ID maps to "id". The unmatched column stays in the map as an
// excluded entry with no destination, while the unmatched field "other" gets no entry.
TEST_F(FieldsMapper, AutoMapMatchesNamesWithoutRegardToCase) {
  Dest->Fields = {"name", "born", "id", "other"};
  Mapper.BuildAutoMap();
  EXPECT_EQ(Mapper.MapString, "-1#ID#id##0|-1#Name#name##0|-1#born#born#yyyy-mm-dd#0|0#Item %23###0");
  EXPECT_EQ(Mapper.CheckMapString(Mapper.MapString), "");

  // A destination that takes new fields keeps them out while it has any.
  Dest->NewFields = true;
  Mapper.BuildAutoMap();
  EXPECT_EQ(Mapper.MapString, "-1#ID#id##0|-1#Name#name##0|-1#born#born#yyyy-mm-dd#0|0#Item %23###0");
}

TEST_F(FieldsMapper, AnEmptyDestinationThatTakesNewFieldsGetsEveryColumn) {
  Mapper.BuildAutoMap();
  EXPECT_EQ(Mapper.MapString, "0#ID###0|0#Name###0|0#born###0|0#Item %23###0");
  EXPECT_EQ(Mapper.CheckMapString(Mapper.MapString), "please select fields");

  Dest->NewFields = true;
  Mapper.BuildAutoMap();
  // New fields take over the source names, and born gets no date format, unlike when it is matched
  // to an existing field.
  EXPECT_EQ(Mapper.MapString, "-1#ID#ID##0|-1#Name#Name##0|-1#born#born##0|-1#Item %23#Item %23##0");
  EXPECT_EQ(Mapper.CheckMapString(Mapper.MapString), "");

  // Applied, the column named with a "#" keeps its own place and name.
  TFieldsMapStringTranslator translator;
  translator.SourceOptions = Source.get();
  translator.DestOptions = Dest.get();
  translator.Apply(Mapper.MapString);
  EXPECT_EQ(Source->Columns.Join(","), "0,1,2,3");
  EXPECT_EQ(Dest->DestFieldNames.Join(","), "ID,Name,born,Item #");
}

// The check runs in stages: at least one included entry, then a destination for each included one,
// then no destination used twice. Field numbers count excluded entries too, which is why
// "0#a###0|-1#b###0" complains about #2.
TEST_F(FieldsMapper, CheckNamesTheFirstProblem) {
  const struct {
    std::string Map;
    std::string Message;
  } cases[] = {
      {"", "please select fields"},
      {"0#a###0|0#b###0", "please select fields"},
      {"0#a###0|-1#b###0", "please config field #2"},
      // The missing destination comes before the duplicate.
      {"-1#a#x##0|-1#b#x##0|-1#c###0", "please config field #3"},
      {"-1#a#p##0|-1#b#x##0|-1#c#q##0|-1#d#r##0|-1#e#x##0",
       "Destination field #5 should not same as destination field #2 please change it"},
      // The database does not tell "ID" from "id".
      {"-1#a#ID##0|-1#b#id##0", "Destination field #2 should not same as destination field #1 please change it"},
      // Excluded entries neither need a destination nor clash.
      {"-1#a#x##0|0#b###0|0#c#x##0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Map);
    EXPECT_EQ(Mapper.CheckMapString(c.Map), c.Message);
  }
}

TEST_F(FieldsMapper, ApplySelectsTheIncludedColumnsAndBuildsTheDestination) {
  TFieldsMapStringTranslator translator;
  translator.SourceOptions = Source.get();
  translator.DestOptions = Dest.get();
  // Skipping Name leaves the zero-based column positions 0, 2 and 3. Date formats and numeric
  // fields are keyed by destination name, so born's format is listed under "day".
  translator.Apply("-1#ID#key##0|0#Name###0|-1#born#day#yyyy-mm-dd#0|-1#Item %23#item#mm/dd#-1");
  EXPECT_EQ(Source->Columns.Join(","), "0,2,3");
  EXPECT_EQ(Source->SelectedColumnNames.Join(","), "ID,born,Item #");
  EXPECT_EQ(Dest->DestFieldNames.Join(","), "key,day,item");
  EXPECT_EQ(Dest->DateFormats.Join(","), "day=yyyy-mm-dd,item=mm/dd");
  EXPECT_EQ(Dest->NumericFields.Join(","), "item");

  // A malformed map changes nothing; an empty one clears both sides.
  EXPECT_EQ(ErrorOf([&] { translator.Apply("-1#ID#key|bad#x#y"); }), "'bad' is not a valid boolean value");
  EXPECT_EQ(Source->Columns.Join(","), "0,2,3");
  EXPECT_EQ(Dest->DestFieldNames.Join(","), "key,day,item");
  translator.Apply("");
  EXPECT_TRUE(Source->Columns.Empty());
  EXPECT_TRUE(Source->SelectedColumnNames.Empty());
  EXPECT_EQ(Dest->GetDestFieldCount(), 0);
}

}  // namespace
