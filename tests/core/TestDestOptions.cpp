/*
 * Tests how destination settings are kept per column and how the writer behind them comes and
 * goes. Column names stay in a list by position, while date formats, null texts and numeric marks
 * are looked up by name, so columns of the same name share them. The test subclasses record calls
 * in a log, which makes the order of refresh, creation and release visible. The last test covers a
 * file target that copies such lists into its own structure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UDestOptions.h"
#include "UFileDestTarget.h"
#include "USysUtils.h"

namespace {

// Accepts a date format only for fields whose name begins with "d".
class TPrefixMatcher : public TDateFormatMatcher {
public:
  bool IsEnabled() const override { return true; }
  bool AcceptsColumn(const std::string& name) const override { return !name.empty() && name[0] == 'd'; }
};

class TRecordingWriter : public TDataWriter {
public:
  // Keeps only a reference, and the destructor still writes to it, so the log must outlive the
  // writer.
  explicit TRecordingWriter(std::vector<std::string>& log) : FLog(log) {}
  ~TRecordingWriter() override { FLog.push_back("writer freed"); }
  const TStringList& GetFieldNames() override { return FNames; }

private:
  std::vector<std::string>& FLog;
  TStringList FNames;
};

class TTestDestOptions : public TDestOptions {
public:
  // Members of the derived class are destroyed before those of the base, so a writer still held by
  // the base would log into a dead vector. Call FreeSubObjects first, as the PrepareConvert test
  // does.
  std::vector<std::string> Log;

  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  void Refresh() override { Log.push_back("Refresh"); }
  void CreateSubObjects() override {
    Log.push_back("CreateSubObjects");
    SetDateFormatMatcher(std::make_unique<TPrefixMatcher>());
  }
  void CreateDataWriter() override {
    Log.push_back("CreateDataWriter");
    SetOwnedDataWriter(std::make_unique<TRecordingWriter>(Log));
  }
  std::string GetDestDescription() override { return "To Test"; }
  std::string GetDestItemName() override { return "test"; }
  void AddAutoDetectDateFormats() override {}
};

TDestItemInfo Item(std::string name, std::string dateFormat, std::string nullIf, bool numeric) {
  return TDestItemInfo{std::move(name), std::move(dateFormat), std::move(nullIf), numeric};
}

}  // namespace

TEST(DestOptions, ConstructionCreatesSubObjectsOnceThroughTheSubclass) {
  auto dest = NewModel<TTestDestOptions>();
  // NewModel has already led to this step; the repeated call must not create the sub-objects a
  // second time.
  dest->AfterConstruction();
  EXPECT_EQ(dest->Log, std::vector<std::string>{"CreateSubObjects"});
  ASSERT_NE(dest->DateFormatMatcher(), nullptr);
  EXPECT_FALSE(dest->IsNToN || dest->IsNTo1 || dest->IsFirstItem || dest->IsLastItem);
  EXPECT_EQ(dest->DataWriter(), nullptr);
  EXPECT_TRUE(dest->GetDestFieldNames().Empty());
  EXPECT_TRUE(dest->NeedConvertData());
  EXPECT_FALSE(dest->AllowsNewFields());
  EXPECT_FALSE(dest->NeedRefreshAfterNTo1First());
}

TEST(DestOptions, AddDestItemAsksTheMatcherAndLoadDestItemDoesNot) {
  auto dest = NewModel<TTestDestOptions>();
  dest->AddDestItem(Item("created", "yyyy-mm-dd", "", false));  // refused by the matcher
  dest->AddDestItem(Item("day", "dd/mm/yyyy", "N/A", true));
  // The matcher refuses the empty name, so yyyy is dropped, but the null text is kept under an
  // empty key, as "=-".
  dest->AddDestItem(Item("", "yyyy", "-", false));  // a nameless column keeps its place
  dest->LoadDestItem(Item("created", "yyyy-mm-dd", "", false));
  // The new format overwrites dd/mm/yyyy in place, so day still stands before created. The empty
  // null text and the false flag change nothing: N/A and the numeric mark of the first day item
  // remain.
  dest->AddDestItem(Item("day", "auto detect", "", false));  // same name again

  EXPECT_EQ(dest->DestFieldNames.Join(","), "created,day,,created,day");
  EXPECT_EQ(dest->DateFormats.Join(","), "day=auto detect,created=yyyy-mm-dd");
  EXPECT_EQ(dest->NullIfs.Join(","), "day=N/A,=-");
  EXPECT_EQ(dest->NumericFields.Join(","), "day");

  EXPECT_EQ(dest->GetDestFieldCount(), 5);
  EXPECT_EQ(dest->GetDestFieldName(1), "day");
  EXPECT_EQ(dest->GetDateFormat(0), "yyyy-mm-dd");  // the loaded entry serves both "created" columns
  EXPECT_EQ(dest->GetDateFormat(1), "auto detect");
  EXPECT_EQ(dest->GetNullIf(0), "");
  EXPECT_EQ(dest->GetNullIf(1), "N/A");
  EXPECT_TRUE(dest->IsNumericField(4));
  EXPECT_FALSE(dest->IsNumericField(0));
  // Five columns make 0 to 4 the valid positions; one past the end and a negative index both
  // throw.
  EXPECT_THROW(dest->GetDestFieldName(5), Exception);
  EXPECT_THROW(dest->GetDateFormat(-1), Exception);
}

TEST(DestOptions, SavedNamesFindColumnsWithTrailingBlanks) {
  auto dest = NewModel<TTestDestOptions>();
  dest->LoadDestItem(Item("day", "yyyy", "x", true));
  // Differs from the saved key "day" in case and by a blank at the end; the lookups ignore both.
  dest->DestFieldNames[0] = "Day ";  // as a file header gives it
  EXPECT_EQ(dest->GetDateFormat(0), "yyyy");
  EXPECT_EQ(dest->GetNullIf(0), "x");
  EXPECT_TRUE(dest->IsNumericField(0));
}

TEST(DestOptions, EqualsIgnoresNumericFieldsAndFlags) {
  auto a = NewModel<TTestDestOptions>();
  auto b = NewModel<TTestDestOptions>();
  a->LoadDestItem(Item("x", "yyyy", "-", true));
  b->LoadDestItem(Item("x", "yyyy", "-", false));
  b->IsNTo1 = true;
  EXPECT_TRUE(a->Equals(*b));
  // Without the clear, the next load would append a second column and the lists would differ for
  // that reason. IsNTo1 stays set on b, but the check above has shown that it does not count.
  b->ClearDestItems();
  b->LoadDestItem(Item("X", "yyyy", "-", false));
  EXPECT_FALSE(a->Equals(*b));  // letter by letter
}

TEST(DestOptions, ClearDestItemsKeepsTheFlags) {
  auto dest = NewModel<TTestDestOptions>();
  dest->LoadDestItem(Item("d", "yyyy", "-", true));
  dest->IsNTo1 = dest->IsFirstItem = true;
  dest->ClearDestItems();
  EXPECT_EQ(dest->GetDestFieldCount(), 0);
  EXPECT_TRUE(dest->DateFormats.Empty() && dest->NullIfs.Empty() && dest->NumericFields.Empty());
  EXPECT_TRUE(dest->IsNTo1 && dest->IsFirstItem);

  TDestItemInfo item = Item("n", "f", "x", true);
  ClearDestItemInfo(item);
  EXPECT_TRUE(item.Name.empty() && item.DateFormat.empty() && item.NullIf.empty() && !item.IsNumeric);
}

TEST(DestOptions, PrepareConvertRefreshesThenReplacesTheWriter) {
  auto dest = NewModel<TTestDestOptions>();
  dest->PrepareConvert();
  TDataWriter* first = dest->DataWriter();
  ASSERT_NE(first, nullptr);
  dest->PrepareConvert();
  EXPECT_NE(dest->DataWriter(), nullptr);
  // The second writer is created before the first is freed, and from then on the pointer in first
  // is dangling.
  EXPECT_EQ(dest->Log, (std::vector<std::string>{"CreateSubObjects", "Refresh", "CreateDataWriter", "Refresh",
                                                 "CreateDataWriter", "writer freed"}));
  dest->FreeSubObjects();
  EXPECT_EQ(dest->DataWriter(), nullptr);
  EXPECT_EQ(dest->Log.back(), "writer freed");
}

namespace {

class TTestFileTarget : public TFileDestTarget {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool Equals(const TDataConvertModel&) const override { return false; }
  void CreateWriter() override { SetWriter(std::make_unique<TRecordingWriter>(Log)); }
  void ApplyStructToWriter() override {}
  std::string GetDescription() override { return "test"; }
  bool NeedRefreshAfterNTo1First() override { return true; }
  std::vector<std::string> Log;
};

}  // namespace

TEST(FileDestTarget, CopiesColumnSettingsIntoItsStructure) {
  TTestFileTarget target;
  target.SetStructLists({"a", "b"}, {"a=yyyy"}, {"b=-"}, {"b"});
  EXPECT_EQ(target.TableStruct.FieldNames.Join(","), "a,b");
  EXPECT_EQ(target.TableStruct.DateFormats.Join(","), "a=yyyy");
  EXPECT_EQ(target.TableStruct.NullIfs.Join(","), "b=-");
  EXPECT_EQ(target.TableStruct.NumberFields.Join(","), "b");
  // Replaces the names alone: the format for a stays although no column a is left.
  target.SetFieldNames({"c"});
  EXPECT_EQ(target.TableStruct.FieldNames.Join(","), "c");
  EXPECT_EQ(target.TableStruct.DateFormats.Join(","), "a=yyyy");

  auto matcher = target.CreateDateFormatMatcher();
  // Compares addresses: the matcher refers to the target's own structure, not to a copy, so it
  // must not be used after the target is gone.
  EXPECT_EQ(&matcher->SourceTableStruct(), &target.TableStruct);

  target.FreeWriter();  // no writer yet: nothing happens
  target.CreateWriter();
  ASSERT_NE(target.Writer(), nullptr);
  target.FreeWriter();
  EXPECT_EQ(target.Writer(), nullptr);
  // One entry for two FreeWriter calls, since the first found no writer.
  EXPECT_EQ(target.Log, std::vector<std::string>{"writer freed"});
}
