// The texts of the load types, item statuses and the page and model kinds
// the session object factory asks other layers for.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "UConvertSessionObjectFactory.h"
#include "UItemStatus.h"
#include "ULoadType.h"
#include "UWizardPageMakers.h"

// The loop tests only the pairs listed, so a new load type needs its own row to be covered in both
// directions.
TEST(LoadTypes, EachLoadTypeAndItsTextGoBothWays) {
  const std::pair<TLoadType, const char*> cases[] = {
      {TLoadType::Append, "Append"},
      {TLoadType::Replace, "Replace"},
      {TLoadType::Update, "Update"},
      {TLoadType::Upsert, "Upsert"},
  };
  for (const auto& [loadType, text] : cases) {
    EXPECT_EQ(LoadTypeText(loadType), text);
    EXPECT_EQ(LoadTypeOf(text), loadType) << text;
  }
}

// Text that names no load type gives an empty optional, neither an error nor a default. Blanks
// around a name are not trimmed, and a number is not taken as a position in the enum.
TEST(LoadTypes, LetterCaseIsIgnoredAndNothingElse) {
  const std::pair<const char*, std::optional<TLoadType>> cases[] = {
      {"replace", TLoadType::Replace},
      {"REPLACE", TLoadType::Replace},
      {"uPdAtE", TLoadType::Update},
      {"upsert", TLoadType::Upsert},
      {"APPEND", TLoadType::Append},
      {"", std::nullopt},
      {" Replace", std::nullopt},
      {"Update ", std::nullopt},
      {"Struct Only", std::nullopt},
      {"Insert", std::nullopt},
      {"1", std::nullopt},
  };
  // The quotes in the failure message make blanks and an empty text visible.
  for (const auto& [text, loadType] : cases) EXPECT_EQ(LoadTypeOf(text), loadType) << '"' << text << '"';
}

TEST(ItemStatuses, Texts) {
  EXPECT_EQ(ItemStatusText(TItemStatus::Success), "Success");
  EXPECT_EQ(ItemStatusText(TItemStatus::Partly), "Partly");
  EXPECT_EQ(ItemStatusText(TItemStatus::Failed), "Failed");
}

// The class name serves as the key for finding a page kind again, so each name has to lead back to
// the kind it came from.
TEST(WizardPageKinds, EachKindAndItsClassNameGoBothWays) {
  const std::pair<TWizardPageKind, const char*> cases[] = {
      {TWizardPageKind::OpenTxt, "TOpenTxtDlg"},
      {TWizardPageKind::OpenFolder, "TOpenFolderDlg"},
      {TWizardPageKind::OpenUrl, "TOpenUrlDlg"},
      {TWizardPageKind::ItemMap, "TItemMapDlg"},
      {TWizardPageKind::PreviewSummary, "TPreviewSummaryDlg"},
      {TWizardPageKind::SimpleSummary, "TSimpleSummaryDlg"},
      {TWizardPageKind::SetTable, "TSetTableDlg"},
      {TWizardPageKind::Output, "TOutputDlg"},
      {TWizardPageKind::OutputAll, "TOutputAllDlg"},
      {TWizardPageKind::TableDestDataViewer, "TTableDestDataViewer"},
  };
  for (const auto& [kind, name] : cases) {
    EXPECT_EQ(WizardPageClassName(kind), name);
    EXPECT_EQ(WizardPageKindOf(name), kind) << name;
  }
  // Unlike load types, class names must match exactly: another letter case, a missing "T" or "Dlg"
  // or a closing blank finds nothing.
  for (const char* text : {"", "topentxtdlg", "TOpenTxt", "OpenTxt", "TOpenTxtDlg ", "TWizardDlg"})
    EXPECT_EQ(WizardPageKindOf(text), std::nullopt) << '"' << text << '"';
}

// ModelClassName accepts either enum, and the type of the argument decides which set of names
// applies. Only the way from kind to name is tested here.
TEST(WizardPageKinds, ModelKindsNameTheirClasses) {
  EXPECT_EQ(ModelClassName(TSourceSetChoiceKind::Folder), "TFolderChoiceOptions");
  EXPECT_EQ(ModelClassName(TDestOptionsKind::Table), "TTableDestOptions");
}
