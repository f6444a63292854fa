/*
 * Lets the user set how a delimited text file is parsed and shows the effect at once. The controls
 * themselves hold the current settings: detection reads them, writes its findings back, and the
 * grid preview then reads them again, so detection has to run before the grid. A change of file or
 * encoding first resets the settings that depend on it and redraws the raw view; a change of a
 * parse setting repeats only detection and grid. While code writes to the controls, Filling makes
 * their handlers return at once, or each write would start the chain again.
 */
#include "UOpenTxtDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "ConvertFileUtils.h"
#include "UAppConfig.h"
#include "UBlockTextReader.h"
#include "UConvertSession.h"
#include "UDBGlobalStore.h"
#include "UDelimiterUtils.h"
#include "UFileNameEdit.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UMapGridUtils.h"
#include "UNamed.h"
#include "UPaths.h"
#include "UReadOnlyFile.h"
#include "USourceSetOptions.h"
#include "UStringGrid.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UTxtFileLineCounter.h"
#include "UTxtReader.h"
#include "UTxtSourceOptions.h"

namespace {
// The record preview's reader: the import's text reader with the same
// settings, but it does not count the file's lines (a large file would be
// read whole); the preview reads records until the reader's end.
// It reads in small blocks and never copies the whole file into memory: ten
// records need little.
constexpr int64_t HeadBlockSize = 65536;

class TPreviewTxtReader : public TTxtReader {
public:
  TPreviewTxtReader() : TTxtReader(HeadBlockSize, 0) {}
  bool NeedsLineCount() override { return false; }
};

// The first count lines in that encoding, each without trailing blanks and
// control characters, read in small blocks.
void ReadHeadLines(const std::string& fileName, int count, TStringList& lines, const std::string& encoding) {
  lines.Clear();
  TBlockTextReader reader(HeadBlockSize, 0);
  reader.SetFileName(fileName);
  reader.SetEncoding(encoding);
  reader.Seek(0);
  // The end of the file can come first: a file of three lines gives three entries for a count of
  // 10.
  for (int i = 0; i < count && reader.NotEof(); ++i) lines.Add(TrimRight(reader.ReadLine()));
}

// Filling is set for the scope's lifetime and then put back.
class TFillingScope {
public:
  explicit TFillingScope(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
  // Puts back the former value instead of false, so that the end of an inner scope does not lift
  // the guard of an outer one.
  ~TFillingScope() { FFlag = FOld; }

private:
  // A reference to the caller's flag, which must therefore outlive the scope.
  bool& FFlag;
  bool FOld;
};

// Closes the reader however the scope is left.
struct TReaderClose {
  TTxtReader& Reader;
  ~TReaderClose() { Reader.Close(); }
};

// The highest first row the file can hold: its line count for a file small
// enough to count at once, else its size in bytes (a line takes at least
// one), so that a large file opens without being read whole.
constexpr int64_t CountedFileSize = 4 * 1024 * 1024;

// A file of exactly 4 MiB (4194304 bytes) still has its lines counted; one byte more and the limit
// is simply 4194305. A file that cannot be read keeps the limit of 1.
int StartRowLimit(const std::string& fileName) {
  int64_t limit = 1;
  try {
    const int64_t size = TReadOnlyFile(fileName).Size();
    limit = size <= CountedFileSize ? TTxtFileLineCounter::CountFile(fileName).Count : size;
  } catch (const std::exception&) {
    // Unreadable: the detector says why.
  }
  // The spin box takes an int of at least 1. An empty file with 0 lines therefore gives 1, and a
  // size above 2147483647 gives 2147483647 instead of wrapping on the cast.
  return static_cast<int>(std::clamp<int64_t>(limit, 1, std::numeric_limits<int>::max()));
}

// A zero character stands for "none" and gives an empty text. The cast to unsigned char keeps
// characters above 127 from becoming negative numbers where char is signed.
QString OneCharText(char c) { return c ? QString(QChar(static_cast<unsigned char>(c))) : QString(); }
}  // namespace

TOpenTxtDlg::TOpenTxtDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OpenTxtDlg");
  QWidget* work = BuildPageFrame();
  auto* grid = new QGridLayout(work);
  grid->setContentsMargins(0, 0, 0, 0);

  lblDataFile = Named(new QLabel("Open a File", work), "lblDataFile");
  edtDataFile = Named(new TFileNameEdit(work), "edtDataFile");
  edtDataFile->Filter =
      "Text files (*.txt;*.csv;*.tsv)|*.txt;*.csv;*.tsv|Txt files (*.txt)|*.txt|Csv files (*.csv)|*.csv|"
      "Tsv files (*.tsv)|*.tsv|All files (*.*)|*.*";
  grid->addWidget(lblDataFile, 0, 0);
  grid->addWidget(edtDataFile, 0, 1, 1, 5);

  Label2 = Named(new QLabel("Encoding", work), "Label2");
  cbbEncoding = Named(new QComboBox(work), "cbbEncoding");
  cbbEncoding->addItems({"Auto Detect", "Ansi", "UTF-8", "Unicode", "Unicode Big Endian"});
  cbbEncoding->setCurrentIndex(0);
  lblFileSize = Named(new QLabel("File Size:", work), "lblFileSize");
  Label3 = Named(new QLabel("Start At Row", work), "Label3");
  edtStartRow = Named(new QSpinBox(work), "edtStartRow");
  // No file is known yet, so only row 1 can be chosen; ShowRawPreview raises the maximum once
  // there is a file.
  edtStartRow->setRange(1, 1);
  edtStartRow->setValue(1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(cbbEncoding, 1, 1);
  grid->addWidget(lblFileSize, 1, 2, 1, 2);
  grid->addWidget(Label3, 1, 4);
  grid->addWidget(edtStartRow, 1, 5);

  Label4 = Named(new QLabel("Show Top 100 Rows ", work), "Label4");
  memFileData = Named(new QPlainTextEdit(work), "memFileData");
  memFileData->setLineWrapMode(QPlainTextEdit::NoWrap);
  memFileData->setReadOnly(true);
  memFileData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memFileData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memFileData->setMinimumHeight(120);
  grid->addWidget(Label4, 2, 0, 1, 6);
  grid->addWidget(memFileData, 3, 0, 1, 6);

  lbl2 = Named(new QLabel("Delimiter", work), "lbl2");
  cbbDelimiter = Named(new QComboBox(work), "cbbDelimiter");
  cbbDelimiter->setEditable(true);
  cbbDelimiter->setInsertPolicy(QComboBox::NoInsert);
  cbbDelimiter->addItems({",", "|", "#", "TAB", "WHITESPACE"});
  cbbDelimiter->setCurrentText(",");
  lbl3 = Named(new QLabel("Quoted By", work), "lbl3");
  cbbQuote = Named(new QComboBox(work), "cbbQuote");
  cbbQuote->setEditable(true);
  cbbQuote->setInsertPolicy(QComboBox::NoInsert);
  cbbQuote->addItems({"\"", "'"});
  // The line edit exists only after setEditable(true), so this has to stay below it. One character
  // is the limit because the quote is handled as a single char.
  cbbQuote->lineEdit()->setMaxLength(1);
  cbbQuote->setCurrentIndex(0);
  chkMultiLine = Named(new QCheckBox("Has Multi-Line Record", work), "chkMultiLine");
  grid->addWidget(lbl2, 4, 0);
  grid->addWidget(cbbDelimiter, 4, 1);
  grid->addWidget(lbl3, 4, 2);
  grid->addWidget(cbbQuote, 4, 3);
  grid->addWidget(chkMultiLine, 4, 4, 1, 2);

  lblFieldCount = Named(new QLabel("Column Count", work), "lblFieldCount");
  edtFieldCount = Named(new QSpinBox(work), "edtFieldCount");
  edtFieldCount->setRange(0, 100);
  edtFieldCount->setValue(0);
  // The count can be edited only with multi-line records; detection and the multi-line handler
  // keep this in step with the check box.
  edtFieldCount->setEnabled(false);
  chkHeader = Named(new QCheckBox("Field Name In File Header", work), "chkHeader");
  grid->addWidget(lblFieldCount, 5, 0);
  grid->addWidget(edtFieldCount, 5, 1);
  grid->addWidget(chkHeader, 5, 2, 1, 4);

  grdSheet = Named(new TStringGrid(work), "grdSheet");
  grdSheet->SetEditing(false);
  grdSheet->SetColCount(1);
  grdSheet->SetRowCount(1);
  grdSheet->setMinimumHeight(160);
  grid->addWidget(grdSheet, 6, 0, 1, 6);
  grid->setRowStretch(3, 1);
  grid->setRowStretch(6, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  // Stands between building the controls and connecting them: the handlers need the parser and the
  // reader made here, and the default values set above must not start a detection.
  FormCreate();

  connect(edtDataFile, &TBrowseEdit::Changed, this, Guarded(this, &TOpenTxtDlg::edtDataFileChange));
  connect(cbbEncoding, &QComboBox::currentIndexChanged, this, Guarded([this] { cbbEncodingChange(); }));
  // Five controls share this handler, since a change of any of them calls for the same work. The
  // file and the encoding have handlers of their own, because they also reset other controls.
  connect(edtStartRow, &QSpinBox::valueChanged, this, Guarded([this] { ParseSettingChange(); }));
  connect(cbbDelimiter, &QComboBox::currentTextChanged, this, Guarded([this] { ParseSettingChange(); }));
  connect(cbbQuote, &QComboBox::currentTextChanged, this, Guarded([this] { ParseSettingChange(); }));
  connect(edtFieldCount, &QSpinBox::valueChanged, this, Guarded([this] { ParseSettingChange(); }));
  connect(chkHeader, &QCheckBox::toggled, this, Guarded([this] { ParseSettingChange(); }));
  connect(chkMultiLine, &QCheckBox::toggled, this, Guarded(this, &TOpenTxtDlg::chkMultiLineChange));
  setMinimumSize(640, 480);
}

TOpenTxtDlg::~TOpenTxtDlg() = default;

void TOpenTxtDlg::FormCreate() {
  edtDataFile->InitialDir = QString::fromStdString(GetLastOpenFolder());
  FParser = std::make_unique<TTxtReadParser>();
  FReader = std::make_unique<TPreviewTxtReader>();
}

std::string TOpenTxtDlg::FileName() const { return edtDataFile->FileName().toStdString(); }

// False for no name, a missing file or an empty one, which keeps the page quiet while a path is
// being typed. A file that exists but cannot be opened counts as readable, so that detection still
// runs and can report the reason.
bool TOpenTxtDlg::HasReadableFile() const {
  const std::string name = FileName();
  if (name.empty() || !FileExists(name)) return false;
  try {
    return TReadOnlyFile(name).Size() > 0;
  } catch (const std::exception&) {
    // Unreadable: the detector says why.
    return true;
  }
}

void TOpenTxtDlg::LoadFromSession() {
  // The read-only state is more than display: CheckInput takes it as the sign that the file was
  // fixed elsewhere and skips its checks.
  edtDataFile->Edit()->setReadOnly(!Started);
  edtDataFile->Button()->setEnabled(Started);
  SourceOptions = dynamic_cast<TTxtSourceOptions*>(&Session->SourceSet().CurrentSource());
  if (!SourceOptions) throw Exception("The open-file page needs a text source.");
  // The delimiter that ResetParseControls goes back to when the file or encoding changes. For a
  // stored session it is replaced below by the session's own.
  DefaultDelimiter = cbbDelimiter->currentText();
  const std::string file = SourceOptions->GetSourceFile();
  if (file.empty()) return;
  // A new name can fire edtDataFileChange, which resets the encoding and the parse settings. It
  // therefore has to come before the stored settings are filled in, or they would be lost.
  if (QString::fromStdString(file) != edtDataFile->FileName()) edtDataFile->SetFileName(QString::fromStdString(file));
  if (SessionLoaded) {
    const int encoding = cbbEncoding->findText(QString::fromStdString(SourceOptions->GetEncoding()));
    // Goes before the other stored settings, because a change of encoding resets them. A name that
    // is not in the list gives -1 and leaves the box as it is.
    if (encoding >= 0) cbbEncoding->setCurrentIndex(encoding);
    // A spin box cuts a value down to its maximum, so the maximum is raised first: with a maximum
    // of 1, a stored row of 5000 would end up as 1.
    edtStartRow->setMaximum(std::max<int>(edtStartRow->maximum(), static_cast<int>(SourceOptions->GetStartRow())));
    edtStartRow->setValue(static_cast<int>(SourceOptions->GetStartRow()));
    cbbDelimiter->setCurrentText(OneCharText(SourceOptions->GetDelimiter()));
    cbbQuote->setCurrentText(OneCharText(SourceOptions->GetQuote()));
    chkHeader->setChecked(SourceOptions->CompareColumnsByName());
    chkMultiLine->setChecked(SourceOptions->GetMultiLine());
    // Capped at the box's maximum while still 64 bits wide, so that a huge count cannot wrap on
    // the cast: 250 is shown as 100.
    edtFieldCount->setValue(static_cast<int>(std::min<int64_t>(SourceOptions->GetColumnCount(), 100)));
    DefaultDelimiter = cbbDelimiter->currentText();
  }
  // Run even if no control has changed, since then no handler has drawn anything for this file.
  ShowRawPreview();
  DetectParseSettings();
  ShowGridPreview();
}

void TOpenTxtDlg::SaveToSession() {
  SourceOptions->SetSourceFile(FileName());
  SourceOptions->SetEncoding(cbbEncoding->currentText().toStdString());
  SourceOptions->SetStartRow(edtStartRow->value());
  // The box can hold a word such as "TAB" instead of the character. Detection, grid preview and
  // saving all use the same conversion, so the session gets the delimiter that the user saw at
  // work.
  SourceOptions->SetDelimiter(DelimiterFromText(cbbDelimiter->currentText().toStdString()));
  SourceOptions->SetQuote(QuoteFromText(cbbQuote->currentText().toStdString()));
  SourceOptions->SetHeader(chkHeader->isChecked());
  SourceOptions->SetMultiLine(chkMultiLine->isChecked());
  SourceOptions->SetColumnCount(edtFieldCount->value());
  SourceOptions->Refresh();
}

bool TOpenTxtDlg::CheckInput() {
  if (edtDataFile->Edit()->isReadOnly()) return true;
  const QString name = edtDataFile->FileName();
  if (name.isEmpty()) {
    TInteraction::Current().ShowMessage("Please select data file.");
    TDBGlobalStore::FocusIfPossible(edtDataFile->Edit());
    return false;
  }
  if (!FileExists(name.toStdString())) {
    TInteraction::Current().ShowMessage("File: \"" + name + "\" not exists.");
    return false;
  }
  return true;
}

void TOpenTxtDlg::btnNextClick() {
  if (CheckInput()) DoNext();
}

void TOpenTxtDlg::edtDataFileChange() {
  if (Filling) return;
  // The settings belonged to the file before, so they are dropped first; otherwise detection would
  // start from them.
  ResetEncodingAndParse();
  ShowRawPreview();
  DetectParseSettings();
  ShowGridPreview();
  // Tested because this runs for each change of the text: half a path must not be remembered as
  // the last folder.
  if (HasReadableFile()) TDBGlobalStore::RememberFileFolder(edtDataFile);
}

void TOpenTxtDlg::cbbEncodingChange() {
  if (Filling) return;
  // The settings were found in text decoded another way, so they start afresh. The encoding itself
  // stays as the user has just chosen it.
  ResetParseControls();
  ShowRawPreview();
  DetectParseSettings();
  ShowGridPreview();
}

// The raw view is not redrawn: it shows the head of the file whatever the start row, delimiter or
// quote.
void TOpenTxtDlg::ParseSettingChange() {
  if (Filling) return;
  DetectParseSettings();
  ShowGridPreview();
}

void TOpenTxtDlg::chkMultiLineChange() {
  if (Filling) return;
  DetectParseSettings();
  ShowGridPreview();
  // Detection sets this too, but returns early when there is no readable file. It comes last
  // because detection may have changed the tick.
  edtFieldCount->setEnabled(chkMultiLine->isChecked());
}

void TOpenTxtDlg::ResetEncodingAndParse() {
  {
    // The guard keeps cbbEncodingChange from running the previews halfway through the reset.
    // ResetParseControls then opens a scope of its own.
    TFillingScope filling(Filling);
    cbbEncoding->setCurrentIndex(0);
  }
  ResetParseControls();
}

// Only resets the controls; the caller has to run the previews and the detection afterwards,
// because the guard silences the handlers that would do so.
void TOpenTxtDlg::ResetParseControls() {
  TFillingScope filling(Filling);
  edtStartRow->setValue(1);
  chkHeader->setChecked(false);
  chkMultiLine->setChecked(false);
  edtFieldCount->setEnabled(false);
  cbbDelimiter->setCurrentText(DefaultDelimiter);
  cbbQuote->setCurrentIndex(0);
  edtFieldCount->setValue(0);
}

void TOpenTxtDlg::ShowRawPreview() {
  memFileData->clear();
  const std::string name = FileName();
  // The view has already been cleared, so a name without a file leaves it empty instead of showing
  // the file before.
  if (name.empty() || !FileExists(name)) return;
  TStringList lines;
  ReadHeadLines(name, RawLines, lines, cbbEncoding->currentText().toStdString());
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  memFileData->setPlainText(text.join('\n'));
  memFileData->verticalScrollBar()->setValue(0);
  memFileData->horizontalScrollBar()->setValue(0);
  TFillingScope filling(Filling);
  // Any line of the file can be the first, not only those of the raw view;
  // a first row already set (a stored one) is kept.
  edtStartRow->setMaximum(std::max(StartRowLimit(name), edtStartRow->value()));
}

// Hands the current state of all the parse controls to the parser and then shows what it found.
// The file name and encoding are only read; the settings written back are what ShowGridPreview and
// SaveToSession use.
void TOpenTxtDlg::DetectParseSettings() {
  if (!HasReadableFile()) return;
  ParseParams.FileName = FileName();
  ParseParams.Encoding = cbbEncoding->currentText().toStdString();
  ParseParams.StartRow = edtStartRow->value();
  ParseParams.MultiLine = chkMultiLine->isChecked();
  ParseParams.Header = chkHeader->isChecked();
  ParseParams.ColumnCount = edtFieldCount->value();
  ParseParams.Delimiter = DelimiterFromText(cbbDelimiter->currentText().toStdString());
  ParseParams.Quote = QuoteFromText(cbbQuote->currentText().toStdString());
  const std::string error = FParser->Update(ParseParams);
  // Thrown before any control is written, so the user's settings stay as they were. It also skips
  // the grid preview that the callers run next.
  if (!error.empty()) throw Exception(error);
  // Without the guard each write below that changes a control would call its handler and start
  // another detection inside this one.
  TFillingScope filling(Filling);
  // A quoted line break in the sample ticks multi-line records.
  chkMultiLine->setChecked(FParser->MultiLine());
  edtFieldCount->setEnabled(chkMultiLine->isChecked());
  chkHeader->setChecked(FParser->DetectedHeader());
  cbbDelimiter->setCurrentText(QString::fromStdString(DelimiterToText(FParser->DetectedDelimiter())));
  cbbQuote->setCurrentText(OneCharText(FParser->DetectedQuote()));
  // When no count is found the box keeps its number instead of being set to 0.
  if (FParser->DetectedColumnCount() > 0) edtFieldCount->setValue(FParser->DetectedColumnCount());
}

void TOpenTxtDlg::ClearGridPreview() {
  // One row and one column remain, as after construction, so no records of another file stay in
  // view.
  grdSheet->SetColCount(1);
  grdSheet->SetRowCount(1);
  lblFileSize->setText("File Size:");
}

void TOpenTxtDlg::ShowGridPreview() {
  if (!HasReadableFile()) {
    ClearGridPreview();
    return;
  }
  TTxtReader& reader = *FReader;
  // The one reader serves each preview, so all the settings are handed over again before Open and
  // none is left from the file before.
  reader.SetFileName(FileName());
  reader.SetEncoding(cbbEncoding->currentText().toStdString());
  reader.SetStartRow(edtStartRow->value());
  reader.SetDelimiter(DelimiterFromText(cbbDelimiter->currentText().toStdString()));
  reader.SetQuote(QuoteFromText(cbbQuote->currentText().toStdString()));
  reader.SetHasHeader(chkHeader->isChecked());
  reader.SetMultiLine(chkMultiLine->isChecked());
  reader.SetColumnCount(edtFieldCount->value());
  // Null until LoadFromSession has found the source. The two flags have no control on this page;
  // the folder page may have set them.
  if (SourceOptions) {
    reader.SetFileNameAsColumn(SourceOptions->FileNameAsColumn);
    reader.SetFileNameWithoutExt(SourceOptions->FileNameWithoutExt);
  }
  reader.Open();
  // Declared after Open, so it closes only a reader that did open, and does so even if filling the
  // grid throws.
  TReaderClose close{reader};
  lblFileSize->setText(QString::fromStdString("File Size: " + FormatFileSize(FileName())));
  FillPreviewGrid(grdSheet, reader, PreviewRows);
}
