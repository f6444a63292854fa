// The page on which the user picks a delimited text file and says how it is
// parsed: encoding, first row, delimiter, quote, multi-line records, column
// count and header. After every change it shows the head of the raw file,
// guesses the parse settings (TTxtReadParser) and shows the first records
// as the text reader reads them with those settings.
//
// First page "Open Source" of the one-file wizard, or "Config Source"
// behind the URL or folder page, where the file cannot be changed.
//
// Only the head of the file is read while the page is shown: the raw view
// its first lines, the detector its sample, the record preview its first
// records (without counting the file's lines), so a large file opens as
// fast as a small one. "Start At Row" takes any line of the file: a file of
// up to 4 MiB has its lines counted for the limit, a larger one is limited
// by its size. A name of no existing (or an empty) file shows
// nothing and raises nothing, so typing a path is quiet.
#pragma once

#include <memory>
#include <string>

#include "UTxtReadParser.h"
#include "UWizardDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class TFileNameEdit;
class TStringGrid;
class TTxtReader;
class TTxtSourceOptions;

class TOpenTxtDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenTxtDlg(QWidget* parent = nullptr);
  ~TOpenTxtDlg() override;

  void LoadFromSession() override;
  void SaveToSession() override;
  // The checks of Next; true when they pass.
  bool CheckInput();

  // The most records of the preview grid and lines of the raw view.
  static constexpr int PreviewRows = 10;
  static constexpr int RawLines = 10;

  QLabel* lblDataFile;
  TFileNameEdit* edtDataFile;
  QLabel* Label2;
  QComboBox* cbbEncoding;
  QLabel* lblFileSize;
  QLabel* Label3;
  QSpinBox* edtStartRow;
  QLabel* Label4;
  QPlainTextEdit* memFileData;
  QLabel* lbl2;
  QComboBox* cbbDelimiter;
  QLabel* lbl3;
  QComboBox* cbbQuote;
  QCheckBox* chkMultiLine;
  QLabel* lblFieldCount;
  QSpinBox* edtFieldCount;
  QCheckBox* chkHeader;
  TStringGrid* grdSheet;

  const TTxtReadParser& Parser() const { return *FParser; }

protected:
  void btnNextClick() override;

private:
  void FormCreate();
  void edtDataFileChange();
  void cbbEncodingChange();
  void ParseSettingChange();
  void chkMultiLineChange();

  void ResetEncodingAndParse();
  void ResetParseControls();
  void ShowRawPreview();
  void DetectParseSettings();
  void ShowGridPreview();
  // The file box names an existing file that is not empty.
  bool HasReadableFile() const;
  std::string FileName() const;
  void ClearGridPreview();

  bool Filling = false;
  QString DefaultDelimiter;
  TTxtSourceOptions* SourceOptions = nullptr;
  std::unique_ptr<TTxtReader> FReader;
  std::unique_ptr<TTxtReadParser> FParser;
  TTxtParseParams ParseParams;
};
