// A file as destination: its keys, and the writer of the file format that
// the session object factory supplies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "UFileDestOptions.h"
#include "UIniFile.h"
#include "USysUtils.h"
#include "UTxtWriter.h"

namespace {

// A delimited-text format that records how the options use it.
class TTextTarget : public TFileDestTarget {
public:
  std::string Setting = "comma";
  // Counts the calls of ApplyStructToWriter, so a test can tell a first setup (1) from a refresh
  // (2).
  int Applied = 0;

  // Adds its key to the same section that holds the keys of the options, so it must leave those in
  // place; the save test reads both kinds back from one file.
  void SaveToFile(const std::string& fileName, const std::string& section) override {
    TIniFile ini(fileName, false);
    ini.WriteString(section, "TextSetting", Setting);
    ini.UpdateFile();
  }
  void LoadFromFile(const std::string& fileName, const std::string& section) override {
    Setting = TIniFile(fileName, false).ReadString(section, "TextSetting", "");
  }
  // A target of another class gives a null cast and so counts as unequal. Applied is left out,
  // since it records use and is not a setting.
  bool Equals(const TDataConvertModel& other) const override {
    const auto* o = dynamic_cast<const TTextTarget*>(&other);
    return o && o->Setting == Setting;
  }
  // Ownership of the new writer passes to the target, which hands it out again through Writer().
  void CreateWriter() override { SetWriter(std::make_unique<TTxtWriter>()); }
  // Needs CreateWriter to have run: the static_cast relies on the writer being a TTxtWriter. It is
  // called again for a refresh, so it replaces the field names and does not add to them.
  void ApplyStructToWriter() override {
    ++Applied;
    static_cast<TTxtWriter*>(Writer())->SetFieldNames(TableStruct.FieldNames);
  }
  std::string GetDescription() override { return "(text, " + Setting + ")"; }
  bool NeedRefreshAfterNTo1First() override { return true; }
};

// The factory stands in for the session's: it knows the single name "Text" and answers null for
// others, which is how a missing format is reported.
std::unique_ptr<TFileDestOptions> NewOptions() {
  return NewModel<TFileDestOptions>("Text", [](const std::string& name) -> std::unique_ptr<TFileDestTarget> {
    if (name != "Text") return nullptr;
    return std::make_unique<TTextTarget>();
  });
}

// The cast holds because the factory in NewOptions makes no other kind of target.
TTextTarget& TargetOf(TFileDestOptions& o) { return static_cast<TTextTarget&>(o.Target()); }

// Puts the fields into one text for comparing: name, date format and null text split by "|",
// fields split by ";". A field b without formats gives "b||".
std::string Items(const TFileDestOptions& o) {
  std::string s;
  for (int i = 0; i < o.GetDestFieldCount(); ++i)
    s += (i ? ";" : "") + o.GetDestFieldName(i) + "|" + o.GetDateFormat(i) + "|" + o.GetNullIf(i);
  return s;
}

}  // namespace

TEST(FileDestOptions, SavesAndLoadsItsKeysAndFields) {
  TTempDir dir;
  const std::string file = dir.File("s.ini");
  auto o = NewOptions();
  o->FileOptions().DestFile = "/data/out.csv";
  o->FileOptions().Encoding = "UTF-8 + BOM";
  TargetOf(*o).Setting = "tab";
  o->LoadDestItem({"a", "yyyy-mm-dd", "N/A", false});
  o->LoadDestItem({"b", "", "", false});
  o->SaveToFile(file, "Load");
  const TIniFile ini(file, false);
  // A field is saved as four parts split by "#", with "|" between fields. The second part is empty
  // here, and b keeps its three "#" although nothing follows the name.
  EXPECT_EQ(ini.ReadString("Load", "Fields", ""), "a##yyyy-mm-dd#N/A|b###");
  EXPECT_EQ(ini.ReadString("Load", "DestFile", ""), "/data/out.csv");
  EXPECT_EQ(ini.ReadString("Load", "Encoding", ""), "UTF-8 + BOM");

  auto back = NewOptions();
  back->LoadFromFile(file, "Load");
  EXPECT_TRUE(back->Equals(*o));
  EXPECT_EQ(Items(*back), "a|yyyy-mm-dd|N/A;b||");
  EXPECT_EQ(TargetOf(*back).Setting, "tab");
  // Loading already passes the file name on to the target, before a writer exists.
  EXPECT_EQ(back->Target().FileName, "/data/out.csv");
  // Changes only the target's own setting, so the inequality shows that comparing options includes
  // their target.
  TargetOf(*back).Setting = "comma";
  EXPECT_FALSE(back->Equals(*o));

  struct TCase {
    const char* Ini;
    const char* DestFile;
    const char* Encoding;
    const char* Items;
  };
  // Older keys serve as a fallback: DataFile counts only without DestFile, and UseUnicode only
  // without Encoding. UseUnicode=1 becomes "Unicode"; a false or absent value gives "ANSI". In the
  // last row Encoding=UTF-8 wins over UseUnicode=1.
  const TCase cases[] = {
      {"DataFile=/old.txt\r\nUseUnicode=1\r\nFields=a##yyyy-mm-dd#N/A\r\n", "/old.txt", "Unicode", "a|yyyy-mm-dd|N/A"},
      {"DataFile=/old.txt\r\nUseUnicode=False\r\n", "/old.txt", "ANSI", ""},
      {"DestFile=/new.txt\r\nDataFile=/old.txt\r\n", "/new.txt", "ANSI", ""},
      {"DestFile=/new.txt\r\nEncoding=UTF-8\r\nUseUnicode=1\r\n", "/new.txt", "UTF-8", ""},
  };
  for (const TCase& c : cases) {
    WriteWholeFile(file, std::string("[Load]\r\n") + c.Ini);
    auto l = NewOptions();
    l->LoadFromFile(file, "Load");
    EXPECT_EQ(l->GetDestFileName(), c.DestFile) << c.Ini;
    EXPECT_EQ(l->FileOptions().Encoding, c.Encoding) << c.Ini;
    EXPECT_EQ(Items(*l), c.Items) << c.Ini;
  }
  // Three parts where a saved field has four: the load fails instead of guessing which one is
  // absent.
  WriteWholeFile(file, "[Load]\r\nFields=a#b#c\r\n");
  EXPECT_EQ(ErrorOf([&] { NewOptions()->LoadFromFile(file, "Load"); }),
            "TFileDestOptions.LoadFromFile, Parse Fields Error.");
  WriteWholeFile(file, "[Load]\r\nUseUnicode=perhaps\r\n");
  EXPECT_EQ(ErrorOf([&] { NewOptions()->LoadFromFile(file, "Load"); }), "'perhaps' is not a valid boolean value");
}

TEST(FileDestOptions, HandsTheTargetsWriterTheFileAndTheColumns) {
  auto o = NewOptions();
  o->FileOptions().DestFile = "/data/out.csv";
  o->FileOptions().Encoding = "Unicode";
  o->LoadDestItem({"a", "yyyy-mm-dd", "", false});
  // The last member marks a number column, which is why b alone appears in NumberFields below.
  o->LoadDestItem({"b", "", "-", true});
  o->IsNToN = true;
  EXPECT_EQ(o->DataWriter(), nullptr);  // no writer before a run
  o->CreateDataWriter();
  auto* writer = dynamic_cast<TTxtWriter*>(o->DataWriter());
  ASSERT_NE(writer, nullptr);
  // The options keep no second writer: both ways lead to the same object.
  EXPECT_EQ(writer, o->Target().Writer());
  EXPECT_EQ(writer->FileName(), "/data/out.csv");
  EXPECT_EQ(writer->EncodingName(), "Unicode");
  EXPECT_EQ(writer->GetFieldNames().Join(","), "a,b");
  const TTableStruct& s = o->Target().TableStruct;
  EXPECT_EQ(s.DateFormats.Values("a"), "yyyy-mm-dd");
  EXPECT_EQ(s.NullIfs.Values("b"), "-");
  EXPECT_EQ(s.NumberFields.Join(","), "b");
  EXPECT_TRUE(o->Target().Flag);
  EXPECT_EQ(TargetOf(*o).Applied, 1);

  // Later items of a folder import write the columns of their own source.
  EXPECT_TRUE(o->NeedRefreshAfterNTo1First());
  // The writer made for the first item stays in use, so the pointer taken above is still good;
  // only its field names change, through a second ApplyStructToWriter.
  o->RefreshAfterNTo1First({"x", "y", "z"});
  EXPECT_EQ(o->DestFieldNames.Join(","), "x,y,z");
  EXPECT_EQ(writer->GetFieldNames().Join(","), "x,y,z");
  EXPECT_EQ(TargetOf(*o).Applied, 2);

  EXPECT_EQ(o->GetDestDescription(), "File: /data/out.csv (text, comma)");
  EXPECT_EQ(o->GetDestItemName(), "out.csv");
  o->AddAutoDetectDateFormats();
  // The refresh replaced a and b together with their formats, so the detection starts from three
  // fields that have none.
  EXPECT_EQ(Items(*o), "x|auto detect|;y|auto detect|;z|auto detect|");
  // Ends the life of the writer; the local pointer must not be used after this.
  o->FreeSubObjects();
  EXPECT_EQ(o->Target().Writer(), nullptr);
  EXPECT_EQ(o->DataWriter(), nullptr);
}

TEST(FileDestOptions, NeedsAFormatFromTheFactory) {
  EXPECT_EQ(ErrorOf([] {
              NewModel<TFileDestOptions>("Xml", [](const std::string&) { return std::unique_ptr<TFileDestTarget>(); });
            }),
            "TFileDestOptions: no file format \"Xml\" is available.");
}
