/*
 * Tests sessions that map a set of source items onto a set of destination tables. A factory
 * subclass supplies small classes for the folder choice, the table choice and both sides of the
 * map, and some of these record what the session passes to them. One test builds a session in
 * code, edits its map and configures an item; the other loads sessions from settings files and
 * looks at the current source. Item numbers used with the session count only included map entries,
 * so they have to be translated into positions in the full list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionFixtures.h"
#include "TestSupport.h"
#include "UConvertSession.h"
#include "UConvertTypeOptions.h"
#include "UDestSetChoiceOptions.h"
#include "UItemMapSide.h"
#include "UItemMapSourceColumnOptions.h"
#include "UNItemDestSetOptions.h"
#include "UNItemSourceSetOptions.h"
#include "UNToNItemMapOptions.h"
#include "UPaths.h"
#include "UTxtSourceOptions.h"
#include "USysUtils.h"

namespace {
// The folder choice with display names as a folder shows them: the file name
// without extension.
class TDisplayChoice : public TFolderListChoice {
public:
  std::string GetItemDisplayName(const std::string& name) const override {
    return ChangeFileExt(ExtractFileName(name), "");
  }
};

class TRecordingDestChoice : public TDestSetChoiceOptions {
public:
  std::vector<std::string> Selected;
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel& other) const override { return true; }
  // Records the destination name and the default table name as one text, so a test can see both
  // and the number of calls. The cast to a reference throws if the session brings any destination
  // other than TMemoryDestOptions.
  void SelectItem(TDestOptions& dest, const TReferableItems& items) override {
    Selected.push_back(items.DestItem + "/" + items.DefaultTableName);
    dynamic_cast<TMemoryDestOptions&>(dest).TableName = items.DestItem;
  }
  std::string GetDestName() const override { return "tables"; }
};

// Upper-cases destination names and remembers the selected source.
class TUpperDestSide : public TItemMapSide {
public:
  std::string SelectedSource;
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel&) const override { return true; }
  // Upper case makes the effect visible: a name that went through this side can be told from the
  // display name it came from.
  std::string NormaliseDestName(const std::string& name) const override { return UpperCase(name); }
  void SetSelectedSourceItem(const std::string& name) override { SelectedSource = name; }
};

class TPlainSide : public TItemMapSide {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel&) const override { return true; }
};

// A factory of a product that supports sets of sources into sets of tables.
class TSetToSetFactory : public TTabulixSessionObjectFactory {
public:
  // These overrides ignore the text they are given and return the same kind of object for each
  // type name.
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string&) override {
    return NewModel<TDisplayChoice>();
  }
  std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string&) override {
    return NewModel<TRecordingDestChoice>();
  }
  std::unique_ptr<TItemMapSide> NewSourceItemsOptions(const std::string&) override {
    return NewModel<TPlainSide>();
  }
  // Only the destination side changes names and records the source; the source side above is a
  // plain one.
  std::unique_ptr<TItemMapSide> NewDestItemsOptions(const std::string&) override {
    return NewModel<TUpperDestSide>();
  }
};
}  // namespace

// The comparison is not symmetric: an empty destination matches anything only on the left-hand
// item. The include flag and the letter case of the names count as well.
TEST(ItemMapItem, Equality) {
  const struct {
    TItemMapItem a, b;
    bool equal;
  } cases[] = {
      {{true, "x", "t"}, {true, "x", "t"}, true},
      {{true, "x", ""}, {true, "x", "t"}, true},  // an empty destination matches any
      {{true, "x", "t"}, {true, "x", ""}, false},
      {{true, "x", "t"}, {false, "x", "t"}, false},
      {{true, "x", "t"}, {true, "X", "t"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a.Equals(c.b), c.equal) << c.a.DestItem << "/" << c.b.DestItem;
}

TEST(ItemMap, SetsOfSourcesOntoSetsOfTables) {
  TSessionTestSetup setup;
  auto factory = CreateSessionObjectFactory<TSetToSetFactory>();
  TTempDir dir;
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) WriteWholeFile(dir.File(name), "x,y\r\n1,2\r\n");
  auto session = factory->NewSession(std::make_unique<TConvertTypeOptions>("TxtSetToTableSet"));
  auto& choice = dynamic_cast<TDisplayChoice&>(dynamic_cast<TNItemSourceSetOptions&>(session->SourceSet()).Choice());
  choice.DataFolder = dir.Path();
  choice.Refresh();
  auto& map = dynamic_cast<TNToNItemMapOptions&>(session->ItemMap());
  FillItemMapItems(map.Items, TStringList{dir.File("a.csv"), dir.File("b.csv"), dir.File("c.csv")});
  // Leaving out the middle entry makes item numbers and list positions differ: item 1 is now the
  // entry at position 2.
  map.Items[1]->Include = false;
  map.Items[2]->DestItem = "to be created";

  EXPECT_EQ(session->GetItemCount(), 2);
  EXPECT_EQ(map.GetOriginIndex(0), 0);
  EXPECT_EQ(map.GetOriginIndex(1), 2);
  // The index just past the two included items must raise. A try block is used because the message
  // is checked too, and without ADD_FAILURE a call that raises nothing would pass unnoticed.
  try {
    map.GetOriginIndex(2);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TNToNItemMapOptions.GetOriginIndex(2)");
  }

  // Item 1 is c.csv. Its display name "c" is passed through the destination side and replaces "to
  // be created" in the map as "C".
  session->ConfigOne(1);
  EXPECT_EQ(map.Items[2]->DestItem, "C");
  auto& destChoice = dynamic_cast<TNItemDestSetOptions&>(session->DestSet()).DestChoice();
  // Exactly one selection is expected, with the normalised name first and the default table name
  // "c" in its own case.
  EXPECT_EQ(dynamic_cast<TRecordingDestChoice&>(destChoice).Selected, std::vector<std::string>{"C/c"});
  EXPECT_TRUE(session->DestSet().CurrentDest().IsNToN);
  EXPECT_EQ(session->GetSourceItemName(), "c.csv");
  // The destination side receives the full path, whereas GetSourceItemName gives the file name
  // alone.
  EXPECT_EQ(dynamic_cast<TUpperDestSide&>(map.ItemDestSide()).SelectedSource, dir.File("c.csv"));
}

// A set-to-set session keeps the current source at its defaults unless the
// file holds a column mapping.
TEST(ItemMap, SetToSetSourceKeysOnlyWithAColumnMapping) {
  TSessionTestSetup setup;
  auto factory = CreateSessionObjectFactory<TSetToSetFactory>();
  TTempDir dir;
  ForceDirectories(dir.File("in"));
  WriteWholeFile(dir.File("in/a.csv"), "x;y\r\n1;2\r\n");
  // The empty text leaves the MapColumns key out; further down, *extra is then the closing zero
  // and so counts as false.
  for (const char* extra : {"", "MapColumns=1\r\n"}) {
    SCOPED_TRACE(extra);
    const std::string file = dir.File("s.ldx");
    WriteWholeFile(file, "[Load]\r\nConvertType=TxtSetToTableSet\r\nSourceType=TxtSet\r\nDestType=TableSet\r\n"
                         "DataFolder=" + dir.File("in") + "\r\nSourceDelimiter=;\r\n" + extra);
    auto session = factory->NewSessionFromFile(file);
    const auto& source = dynamic_cast<const TTxtSourceOptions&>(session->SourceSet().CurrentSource());
    // The file holds SourceDelimiter=; in both rounds, but without MapColumns the delimiter stays
    // at '\0'.
    EXPECT_EQ(source.GetDelimiter(), *extra ? ';' : '\0');
    EXPECT_EQ(source.MapColumns, *extra != 0);
    // The source file is set either way. It comes from the folder, as the settings name no single
    // file.
    EXPECT_EQ(source.GetSourceFile(), dir.File("in/a.csv"));
  }
}
