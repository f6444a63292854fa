// The first page of the folder wizard ("Open Source Set"): the folder, one
// file mask, whether subfolders count, a preview of the matching files, the
// file name as an extra column and moving the loaded files afterwards. On
// Next the first matching file goes to the session's file source, whose
// parse settings the "Config Source" page sets for every file.
#pragma once

#include <memory>

#include "UFolderScanner.h"
#include "UWizardDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TDirectoryEdit;
class TFileSourceOptions;
class TFolderChoiceOptions;

class TOpenFolderDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenFolderDlg(QWidget* parent = nullptr);
  ~TOpenFolderDlg() override;

  // The filter's items := list split at ";", its text := the first item.
  void SetFilters(const QString& list);
  void LoadFromSession() override;
  void SaveToSession() override;
  // Scans and shows the count and the first file; a message when nothing
  // matches.
  void PreviewFiles();
  bool CheckInput();

  const TFolderScanner& Scanner() const { return *FScanner; }

  QLabel* lbl1;
  TDirectoryEdit* edtDataFolder;
  QLabel* lbl5;
  QComboBox* cbbFilter;
  QCheckBox* chkRecursive;
  QPushButton* btnPreview;
  QLabel* lblFileCount;
  QLabel* lblFirstFile;
  QCheckBox* chkMoveFiles;
  QLabel* lblMoveToFolder;
  TDirectoryEdit* edtMoveToFolder;
  QCheckBox* chkFileNameAsColumn;
  QCheckBox* chkWithoutExt;

protected:
  void btnNextClick() override;

private:
  void ScanFolder();

  std::unique_ptr<TFolderScanner> FScanner;
  TFolderChoiceOptions* FolderChoice = nullptr;
  TFileSourceOptions* FileSourceOptions = nullptr;
};

// Two folder names name the same folder: compared as canonical paths
// (links resolved, "." and ".." and trailing "/" gone), so "/data" and
// "/data/" are one folder.
bool SameFolder(const std::string& a, const std::string& b);
