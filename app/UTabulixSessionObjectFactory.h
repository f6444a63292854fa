// The product's session object factory: a text file into a table
// ("TxtToTable", ".ldr") and all chosen files of a folder into one table
// ("TxtSetToTable", ".ldm"), both stored in the section "Load".
//
// The folder choice ("TFolderChoiceOptions") and the table destination
// ("TTableDestOptions") come from makers that their layers register; N-to-N
// sessions are not supported and their three models raise.
#pragma once

#include "UConvertSessionObjectFactory.h"

class TTabulixSessionObjectFactory : public TConvertSessionObjectFactory {
public:
  // The file masks of the open-folder page.
  static constexpr const char* FolderFileFilter = "*.txt;*.csv;*.tsv;*.dat;*.*";

  void RegisterConvertTypes() override;
  void RegisterSessionFileSettings() override;
  // "TOpenFolderDlg" for the source type "TxtSet".
  std::unique_ptr<TWizardPageObject> NewSourceSetDlg(const TConvertTypeOptions& options) override;
  std::unique_ptr<TWizardPageObject> NewSetTargetSetDlg(const TConvertTypeOptions& options) override;
  // "TOpenTxtDlg" when the source type less "Set" is "Txt".
  std::unique_ptr<TWizardPageObject> NewOpenSourceDlg(const TConvertTypeOptions& options) override;
  // "TSetTableDlg" when the destination type less "Set" is "Table".
  std::unique_ptr<TWizardPageObject> NewSetTargetDlg(const TConvertTypeOptions& options) override;
  // A TTxtSourceOptions for "Txt".
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType) override;
  // The registered "TFolderChoiceOptions" for "Txt".
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceType) override;
  // The registered "TTableDestOptions" for "Table".
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType) override;
  std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string& destType) override;
  std::unique_ptr<TItemMapSide> NewSourceItemsOptions(const std::string& sourceType) override;
  std::unique_ptr<TItemMapSide> NewDestItemsOptions(const std::string& destType) override;
  // "TTableDestDataViewer" when the destination type less "Set" is "Table".
  std::unique_ptr<TWizardPageObject> NewDestDataViewer(const std::string& destType) override;
};
