/*
 * Downloads the file behind a URL to a local file and makes that file the session's source. "Save
 * File" checks the two boxes and runs the transfer; Next goes on only if the file exists and
 * FDownloaded is set. That flag stands for a complete download of exactly the URL and file name
 * now in the boxes, so an edit of either clears it. LoadFromSession has to run before
 * SaveToSession, as it finds the options object that is written to.
 */
#include "UOpenUrlDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "ConvertFileUtils.h"
#include "UConvertSession.h"
#include "UDBGlobalStore.h"
#include "UFileDownloader.h"
#include "UFileNameEdit.h"
#include "UFileSourceOptions.h"
#include "UGUIProgressMonitor.h"
#include "UGuardedSlot.h"
#include "UHttpUtils.h"
#include "UInteraction.h"
#include "ULogFileUtils.h"
#include "UNamed.h"
#include "UPaths.h"
#include "USourceSetOptions.h"
#include "USysUtils.h"
#include "UTextUtils.h"
#include "UWaitCursor.h"
#include "UWidgetProgressView.h"

TOpenUrlDlg::TOpenUrlDlg(const std::string& sourceType, QWidget* parent)
    : TWizardDlg(parent), FSourceType(sourceType) {
  setObjectName("OpenUrlDlg");
  QWidget* work = BuildPageFrame();
  auto* grid = new QGridLayout(work);
  grid->setContentsMargins(0, 0, 0, 0);

  lblUrl = Named(new QLabel("Url:", work), "lblUrl");
  edtUrl = Named(new QLineEdit(work), "edtUrl");
  grid->addWidget(lblUrl, 0, 0);
  grid->addWidget(edtUrl, 0, 1, 1, 3);

  lblSaveTo = Named(new QLabel("Save To: ", work), "lblSaveTo");
  edtSaveToFileName = Named(new TFileNameEdit(work), "edtSaveToFileName");
  edtSaveToFileName->DialogKind = TFileNameEdit::TDialogKind::Save;
  grid->addWidget(lblSaveTo, 1, 0);
  grid->addWidget(edtSaveToFileName, 1, 1, 1, 3);

  btnSaveFile = Named(new QPushButton("Save File", work), "btnSaveFile");
  btnSaveFile->setAutoDefault(false);
  btnStopSave = Named(new QPushButton("Stop", work), "btnStopSave");
  btnStopSave->setToolTip("Stop Save");
  btnStopSave->setAutoDefault(false);
  btnStopSave->setEnabled(false);
  lblPercent = Named(new QLabel(work), "lblPercent");
  grid->addWidget(btnSaveFile, 2, 1);
  grid->addWidget(btnStopSave, 2, 2);
  grid->addWidget(lblPercent, 2, 3);

  pgSaveFile = Named(new QProgressBar(work), "pgSaveFile");
  pgSaveFile->setTextVisible(false);
  pgSaveFile->setValue(0);
  lblMessage = Named(new QLabel(work), "lblMessage");
  lblMessage->setWordWrap(true);
  lblNotify = Named(new QLabel(work), "lblNotify");
  lblNotify->setWordWrap(true);
  grid->addWidget(pgSaveFile, 3, 1, 1, 3);
  grid->addWidget(lblMessage, 4, 1, 1, 3);
  grid->addWidget(lblNotify, 5, 1, 1, 3);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(3, 1);

  // The order counts: the monitor gets a plain pointer to the view, and the downloader one to the
  // monitor. Both must stay alive for as long as they are used.
  FView = std::make_unique<TWidgetProgressView>(pgSaveFile, lblMessage, lblNotify, lblPercent);
  FMonitor = std::make_unique<TGUIProgressMonitor>();
  FMonitor->Setup(FView.get());
  FMonitor->UnitWord = "bytes";
  FDownloader = std::make_unique<TFileDownloader>();
  FDownloader->SetProgressMonitor(FMonitor.get());

  // Each change of the URL replaces the file name, including one typed by hand, so code that sets
  // both has to set the URL first.
  connect(edtUrl, &QLineEdit::textChanged, this,
          Guarded([this](const QString& url) { edtSaveToFileName->SetFileName(DefaultFileName(url)); }));
  // Another URL or file than the one downloaded: Next wants a new download.
  connect(edtUrl, &QLineEdit::textChanged, this, [this] { FDownloaded = false; });
  connect(edtSaveToFileName, &TBrowseEdit::Changed, this, [this] { FDownloaded = false; });
  connect(btnSaveFile, &QPushButton::clicked, this, Guarded([this] {
            if (CheckInput()) DownloadFile();
          }));
  connect(btnStopSave, &QPushButton::clicked, this, Guarded([this] { FDownloader->Stop(); }));
  setMinimumSize(640, 360);
}

TOpenUrlDlg::~TOpenUrlDlg() = default;

QString TOpenUrlDlg::DefaultFileName(const QString& url) const {
  std::string name = GetUrlFileName(url.toStdString());
  // The query is cut before the extension: for "report?v=1.2" the other order would take ".2" for
  // the extension and leave "report?v=1".
  if (name.find('?') != std::string::npos) name = TextBefore(name, "?");
  // A URL without a file name still needs a name to save under.
  if (name.empty()) name = "a";
  name = GetFileNameWithoutExt(name);
  // The extension follows the source type, not the URL: with the type "Excel", "report.csv?id=7"
  // is saved as "report.xls". Other types give their own name in lower case.
  const std::string ext = FSourceType == "Excel" ? "xls" : LowerCase(FSourceType);
  // Downloads have a folder of their own: no name from a URL can replace
  // a file the program keeps in the per-user folder.
  return QString::fromStdString(GetDownloadDir() + name + "." + ext);
}

void TOpenUrlDlg::LoadFromSession() {
  FileSourceOptions = dynamic_cast<TFileSourceOptions*>(&Session->SourceSet().CurrentSource());
  if (!FileSourceOptions) throw Exception("The open-URL page needs a file source.");
  if (!SessionLoaded) return;
  // Fires the handler that fills in a default file name, so the stored name has to be set after
  // it. With an empty URL the file box is left alone.
  edtUrl->setText(QString::fromStdString(FileSourceOptions->SourceUrl));
  if (!edtUrl->text().isEmpty())
    edtSaveToFileName->SetFileName(QString::fromStdString(FileSourceOptions->GetSourceFile()));
}

void TOpenUrlDlg::SaveToSession() {
  FileSourceOptions->SourceUrl = edtUrl->text().toStdString();
  // The local copy becomes the source file, and that is the name the text page opens.
  FileSourceOptions->SetSourceFile(edtSaveToFileName->FileName().toStdString());
}

// Tests only that both boxes are filled. It also runs before a download, when the file need not
// exist yet, so that test is left to CheckDownloaded.
bool TOpenUrlDlg::CheckInput() {
  if (edtUrl->text().trimmed().isEmpty()) {
    TInteraction::Current().ShowMessage("Please enter URL.");
    TDBGlobalStore::FocusIfPossible(edtUrl);
    return false;
  }
  if (edtSaveToFileName->FileName().trimmed().isEmpty()) {
    TInteraction::Current().ShowMessage("Please enter \"Save To\" filename.");
    TDBGlobalStore::FocusIfPossible(edtSaveToFileName->Edit());
    return false;
  }
  return true;
}

void TOpenUrlDlg::DownloadFile() {
  btnSaveFile->setEnabled(false);
  btnStopSave->setEnabled(true);
  // Cleared before the transfer, so that a download that throws leaves the page without a finished
  // file.
  FDownloaded = false;
  // Puts the buttons back however the method is left, by an exception too. FormClose takes an
  // enabled Stop button as the sign of a running transfer, so it must not stay enabled.
  struct TRestore {
    TOpenUrlDlg* Page;
    ~TRestore() {
      Page->btnSaveFile->setEnabled(true);
      Page->btnStopSave->setEnabled(false);
    }
  } restore{this};
  TWaitCursor wait;
  // Kept as copies, because the boxes are compared with them after the transfer. If either differs
  // by then, the file does not count as downloaded.
  const QString url = edtUrl->text(), fileName = edtSaveToFileName->FileName();
  FDownloader->Download(url.toStdString(), fileName.toStdString());
  // The boxes may have been edited while the transfer ran.
  FDownloaded = !FDownloader->Stopped() && url == edtUrl->text() && fileName == edtSaveToFileName->FileName();
}

bool TOpenUrlDlg::CheckDownloaded() {
  if (!CheckInput()) return false;
  const QString name = edtSaveToFileName->FileName();
  if (!FileExists(name.toStdString())) {
    TInteraction::Current().ShowMessage("File " + name + " not exists.");
    TDBGlobalStore::FocusIfPossible(edtSaveToFileName->Edit());
    return false;
  }
  // Existence alone is not enough: a file from an earlier or a stopped download can have the same
  // name.
  if (!FDownloaded) {
    TInteraction::Current().ShowMessage("Download not complete, please try again.");
    TDBGlobalStore::FocusIfPossible(edtSaveToFileName->Edit());
    return false;
  }
  return true;
}

void TOpenUrlDlg::btnNextClick() {
  if (CheckDownloaded()) DoNext();
}

void TOpenUrlDlg::FormClose() {
  // The Stop button is enabled only while DownloadFile runs, so it tells whether there is a
  // transfer to end before the page closes.
  if (btnStopSave->isEnabled()) FDownloader->Stop();
  TWizardDlg::FormClose();
}
