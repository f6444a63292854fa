// The first page of a one-file import whose file comes from a web server
// ("Open Url"): the URL, the local file it is saved to, the download with
// visible progress and a Stop button. Next needs a download that ran to its
// end in this page's life; the "Config Source" page then parses the file.
#pragma once

#include <memory>
#include <string>

#include "UWizardDlg.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFileDownloader;
class TFileNameEdit;
class TFileSourceOptions;
class TGUIProgressMonitor;
class TWidgetProgressView;

class TOpenUrlDlg : public TWizardDlg {
  Q_OBJECT
public:
  // sourceType decides the default file extension ("Txt" gives "txt").
  explicit TOpenUrlDlg(const std::string& sourceType, QWidget* parent = nullptr);
  ~TOpenUrlDlg() override;

  void LoadFromSession() override;
  void SaveToSession() override;
  // The download folder (GetDownloadDir) + the URL's file name (before any "?", "a" when
  // empty) without extension + "." + the source type's extension.
  QString DefaultFileName(const QString& url) const;
  bool CheckInput();
  bool CheckDownloaded();
  void DownloadFile();
  // The last download ran to its end, and neither the URL nor the file name
  // has changed since it started.
  bool Downloaded() const { return FDownloaded; }
  TFileDownloader& Downloader() const { return *FDownloader; }

  QLabel* lblUrl;
  QLineEdit* edtUrl;
  QLabel* lblSaveTo;
  TFileNameEdit* edtSaveToFileName;
  QPushButton* btnSaveFile;
  QPushButton* btnStopSave;
  QLabel* lblPercent;
  QLabel* lblMessage;
  QLabel* lblNotify;
  QProgressBar* pgSaveFile;

protected:
  void btnNextClick() override;
  // A download still running stops: the wizard ends without it.
  void FormClose() override;

private:
  std::string FSourceType;
  std::unique_ptr<TWidgetProgressView> FView;
  std::unique_ptr<TGUIProgressMonitor> FMonitor;
  std::unique_ptr<TFileDownloader> FDownloader;
  TFileSourceOptions* FileSourceOptions = nullptr;
  bool FDownloaded = false;
};
