/*
 * Lets the user choose a folder, a file mask and what happens to the files, and stores these in
 * the session's folder choice. LoadFromSession has to run before SaveToSession, because it finds
 * the two option objects that the latter writes through. The preview and the check behind Next
 * share one scanner, which ScanFolder fills from the boxes as they stand. Saving also hands the
 * first matching file to the file source, so that the next page has a sample to work on.
 */
#include "UOpenFolderDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "UConvertSession.h"
#include "UDBGlobalStore.h"
#include "UDirectoryEdit.h"
#include "UFileSourceOptions.h"
#include "UFolderChoiceOptions.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UNItemSourceSetOptions.h"
#include "UNamed.h"
#include "UPaths.h"
#include "USysUtils.h"

namespace {
// weakly_canonical resolves the part of the path that exists and only tidies the rest, so a folder
// that does not exist still gets a comparable name. If the file system reports an error, the path
// is tidied as text alone, without resolving links; nothing is thrown for it.
std::string Canonical(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::path(folder), error);
  if (error) path = std::filesystem::path(folder).lexically_normal();
  // Normalising keeps a trailing "/", so it is cut here: "/data/" becomes "/data". The size test
  // keeps the root "/" from becoming an empty text.
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}
}  // namespace

bool SameFolder(const std::string& a, const std::string& b) { return Canonical(a) == Canonical(b); }

TOpenFolderDlg::TOpenFolderDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OpenFolderDlg");
  QWidget* work = BuildPageFrame(NextBtn | CancelBtn);
  auto* grid = new QGridLayout(work);
  grid->setContentsMargins(0, 0, 0, 0);

  lbl1 = Named(new QLabel("Data Folder", work), "lbl1");
  edtDataFolder = Named(new TDirectoryEdit(work), "edtDataFolder");
  grid->addWidget(lbl1, 0, 0);
  grid->addWidget(edtDataFolder, 0, 1, 1, 3);

  lbl5 = Named(new QLabel("Filter", work), "lbl5");
  cbbFilter = Named(new QComboBox(work), "cbbFilter");
  // Editable, so that a mask outside the list can be typed; NoInsert keeps typed masks from being
  // added to the list.
  cbbFilter->setEditable(true);
  cbbFilter->setInsertPolicy(QComboBox::NoInsert);
  cbbFilter->addItems({"*.*", "*.txt", "*.csv", "*.tsv", "*.dat"});
  cbbFilter->setCurrentIndex(0);
  chkRecursive = Named(new QCheckBox("Recursive Folders", work), "chkRecursive");
  btnPreview = Named(new QPushButton("Preview", work), "btnPreview");
  // Without this, Enter pressed in a box of a dialog could press Preview.
  btnPreview->setAutoDefault(false);
  grid->addWidget(lbl5, 1, 0);
  grid->addWidget(cbbFilter, 1, 1);
  grid->addWidget(chkRecursive, 1, 2);
  grid->addWidget(btnPreview, 1, 3);

  lblFileCount = Named(new QLabel("Files:", work), "lblFileCount");
  lblFirstFile = Named(new QLabel("First File:", work), "lblFirstFile");
  lblFirstFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(lblFileCount, 2, 0, 1, 4);
  grid->addWidget(lblFirstFile, 3, 0, 1, 4);

  chkMoveFiles = Named(new QCheckBox("After Converting, move successful files", work), "chkMoveFiles");
  lblMoveToFolder = Named(new QLabel("To Folder", work), "lblMoveToFolder");
  edtMoveToFolder = Named(new TDirectoryEdit(work), "edtMoveToFolder");
  // Matches the unticked box above; from then on the toggled handler keeps the two in step. The
  // same holds for chkWithoutExt.
  edtMoveToFolder->setEnabled(false);
  grid->addWidget(chkMoveFiles, 4, 0, 1, 4);
  grid->addWidget(lblMoveToFolder, 5, 0);
  grid->addWidget(edtMoveToFolder, 5, 1, 1, 3);

  chkFileNameAsColumn = Named(new QCheckBox("FileName As Column", work), "chkFileNameAsColumn");
  chkWithoutExt = Named(new QCheckBox("Without File Ext", work), "chkWithoutExt");
  chkWithoutExt->setEnabled(false);
  grid->addWidget(chkFileNameAsColumn, 6, 0, 1, 2);
  grid->addWidget(chkWithoutExt, 6, 2, 1, 2);
  grid->setRowStretch(7, 1);
  grid->setColumnStretch(1, 1);

  // Made before the signals are connected, as the preview uses it without a null test.
  FScanner = std::make_unique<TFolderScanner>();

  connect(btnPreview, &QPushButton::clicked, this, Guarded(this, &TOpenFolderDlg::PreviewFiles));
  connect(chkFileNameAsColumn, &QCheckBox::toggled, this,
          Guarded([this](bool on) { chkWithoutExt->setEnabled(on); }));
  connect(chkMoveFiles, &QCheckBox::toggled, this, Guarded([this](bool on) { edtMoveToFolder->setEnabled(on); }));
  setMinimumSize(640, 420);
}

TOpenFolderDlg::~TOpenFolderDlg() = default;

// Empty parts are skipped, so "*.csv;;*.txt" gives two items and "*.csv" becomes the text. An
// empty list leaves the box without items.
void TOpenFolderDlg::SetFilters(const QString& list) {
  const QStringList items = list.split(';', Qt::SkipEmptyParts);
  cbbFilter->clear();
  cbbFilter->addItems(items);
  if (!items.isEmpty()) cbbFilter->setCurrentText(items.first());
}

void TOpenFolderDlg::LoadFromSession() {
  // Both option objects belong to the session; the page only keeps pointers to them. A session of
  // another kind is refused here, before SaveToSession could write through a null pointer.
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(&Session->SourceSet());
  if (!set) throw Exception("The open-folder page needs a set of sources.");
  FolderChoice = dynamic_cast<TFolderChoiceOptions*>(&set->Choice());
  FileSourceOptions = dynamic_cast<TFileSourceOptions*>(&set->CurrentSource());
  if (!FolderChoice || !FileSourceOptions) throw Exception("The open-folder page needs a folder of files.");
  // A new session has nothing to show, so the boxes keep their defaults. The pointers above are
  // needed in both cases, so this return must stay below them.
  if (!SessionLoaded) return;
  edtDataFolder->SetDirectory(QString::fromStdString(FolderChoice->DataFolder));
  cbbFilter->setCurrentText(QString::fromStdString(FolderChoice->Filter));
  chkRecursive->setChecked(FolderChoice->Recursive);
  // Ticking this box or chkMoveFiles fires toggled, which enables the box that depends on it. An
  // unchanged state fires nothing, and the dependent box is then already right.
  chkFileNameAsColumn->setChecked(FolderChoice->FileNameAsColumn);
  chkWithoutExt->setChecked(FolderChoice->FileNameWithoutExt);
  chkMoveFiles->setChecked(FolderChoice->MoveFiles);
  edtMoveToFolder->SetDirectory(QString::fromStdString(FolderChoice->MoveToFolder));
  PreviewFiles();
}

void TOpenFolderDlg::SaveToSession() {
  FolderChoice->DataFolder = edtDataFolder->Directory().toStdString();
  FolderChoice->Filter = cbbFilter->currentText().toStdString();
  FolderChoice->Recursive = chkRecursive->isChecked();
  FolderChoice->FileNameAsColumn = chkFileNameAsColumn->isChecked();
  FolderChoice->FileNameWithoutExt = chkWithoutExt->isChecked();
  FolderChoice->MoveFiles = chkMoveFiles->isChecked();
  FolderChoice->MoveToFolder = edtMoveToFolder->Directory().toStdString();
  // Comes after all the fields are set and before the first file is asked for, so that the file
  // belongs to the new settings.
  FolderChoice->Refresh();
  FileSourceOptions->SetSourceFile(FolderChoice->GetFirstFile());
  // The grid preview of the text page takes these two flags from the source options, not from the
  // folder choice, so they are kept in both.
  FileSourceOptions->FileNameAsColumn = FolderChoice->FileNameAsColumn;
  FileSourceOptions->FileNameWithoutExt = FolderChoice->FileNameWithoutExt;
}

void TOpenFolderDlg::ScanFolder() {
  // Drops the result of the scan before, so that its count and first file cannot mix with the new
  // ones.
  FScanner->Clear();
  // Callers must rule out an empty box first: "/data" becomes "/data/", but an empty text would
  // become "/", the root.
  FScanner->SetFolder(IncludeTrailingPathDelimiter(edtDataFolder->Directory().toStdString()));
  FScanner->SetFilter(cbbFilter->currentText().toStdString());
  FScanner->SetRecursive(chkRecursive->isChecked());
  FScanner->Scan();
}

void TOpenFolderDlg::PreviewFiles() {
  // An empty box would scan the root folder.
  if (edtDataFolder->Directory().trimmed().isEmpty()) {
    TInteraction::Current().ShowMessage("Please select data folder.");
    TDBGlobalStore::FocusIfPossible(edtDataFolder->Edit());
    return;
  }
  ScanFolder();
  lblFileCount->setText("Files : " + QString::number(FScanner->Count));
  lblFirstFile->setText("First File : " + QString::fromStdString(FScanner->FirstFile));
  // The labels are set before the message, so they already show the count of 0 while it is open.
  if (FScanner->Count == 0)
    TInteraction::Current().ShowMessage("No " + cbbFilter->currentText() + " file in this folder.");
}

bool TOpenFolderDlg::CheckInput() {
  // Shows the message, moves the focus to the box at fault and returns false, so that each check
  // below can end the method in one statement.
  auto fail = [](const QString& message, QWidget* focus) {
    TInteraction::Current().ShowMessage(message);
    TDBGlobalStore::FocusIfPossible(focus);
    return false;
  };
  const QString folder = edtDataFolder->Directory();
  if (folder.isEmpty()) return fail("Please select data folder.", edtDataFolder->Edit());
  // The target folder matters only when files are to be moved; otherwise a wrong entry left in the
  // disabled box does not hold up Next.
  if (chkMoveFiles->isChecked()) {
    const QString moveTo = edtMoveToFolder->Directory();
    if (moveTo.isEmpty()) return fail("Please select Move To Folder.", edtMoveToFolder->Edit());
    if (!DirectoryExists(moveTo.toStdString()))
      return fail("The Move To Folder \"" + moveTo + "\" not exists.", edtMoveToFolder->Edit());
    // Compared as folders, not as text: with "/data" as the data folder, "/data/" is refused too.
    if (SameFolder(moveTo.toStdString(), folder.toStdString()))
      return fail("The Move To Folder can not same to Data Folder.", edtMoveToFolder->Edit());
  }
  // The settings may have changed since the last preview: scan them now.
  ScanFolder();
  if (FScanner->Count > 0) return true;
  return fail("No " + cbbFilter->currentText() + " files in " + folder, edtDataFolder->Edit());
}

void TOpenFolderDlg::btnNextClick() {
  // A failed check has already told the user why, so the page just stays open.
  if (CheckInput()) DoNext();
}
