// The wizard pages as a user sees them, each in the wizard's window and
// filled from a fixture file or folder: the open-file page, the open-folder
// page, the "Config Source" page behind it, the open-URL page and the
// summary page. The set-target and run pages are not part of these
// pictures: a plain page stands in for them when none is registered.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

#include "ScreenshotRegistry.h"
#include "TestSupport.h"
#include "UConvertSession.h"
#include "UConvertSessionObjectFactory.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UDataConvertModel.h"
#include "UDestOptions.h"
#include "UDestSetOptions.h"
#include "UDirectoryEdit.h"
#include "UFileNameEdit.h"
#include "UOpenFolderDlg.h"
#include "UOpenTxtDlg.h"
#include "UOpenUrlDlg.h"
#include "UPreviewSummaryDlg.h"
#include "USelectSourceFileTypeDlg.h"
#include "USourceSetOptions.h"
#include "UTableDestOptions.h"
#include "UTabulixSessionObjectFactory.h"
#include "UTextFileModels.h"
#include "UWizardHost.h"
#include "UWizardPages.h"

namespace {

// Selects every source column and names the destination columns after
// them, as the set-target page does for a new table.
class TStandInPage : public TWizardDlg {
public:
  TStandInPage() {
    QWidget* work = BuildPageFrame();
    auto* layout = new QVBoxLayout(work);
    layout->addWidget(new QLabel("(another page)", work));
  }
  void LoadFromSession() override {}
  void SaveToSession() override {
    TSourceOptions& source = Session->SourceSet().CurrentSource();
    source.SelectAllColumns();
    Session->DestSet().CurrentDest().DestFieldNames = source.ColumnNames;
  }
};

// The product's session object factory and the fixture files, for the
// lifetime of the program.
struct TShotEnvironment {
  TTempDir Dir;
  std::unique_ptr<TTabulixSessionObjectFactory> Factory;

  TShotEnvironment() {
    RegisterTextFileModels();
    TConvertSessionObjectFactory::RegisterDestOptionsMaker(
        TDestOptionsKind::Table, [] { return NewModel<TTableDestOptions>(nullptr, nullptr); });
    Factory = CreateSessionObjectFactory<TTabulixSessionObjectFactory>();
    SetSessionObjectFactory(Factory.get());
    RegisterWizardPages();
    for (TWizardPageKind kind : {TWizardPageKind::SetTable, TWizardPageKind::Output, TWizardPageKind::OutputAll})
      if (!HasWizardPageMaker(kind))
        RegisterWizardPageMaker(kind, [](const TWizardPageRequest&) { return std::make_unique<TStandInPage>(); });
    QDir().mkpath(QString::fromStdString(Dir.File("sales")));
    Write("customers.csv",
          "id;first_name;last_name;born;balance;city\r\n"
          "1;Ann;Archer;1984-03-12;1520,50;Lyon\r\n"
          "2;Bob;Baker;1979-11-02;-35,00;Gent\r\n"
          "3;\"Cecile\";Clement;1991-07-23;0,00;Nantes\r\n"
          "4;Dmitri;Dvorak;1968-01-30;88012,75;Brno\r\n"
          "5;Eve;Evans;2001-05-05;12,00;York\r\n"
          "6;Fatima;Farouk;1995-09-17;300,10;Tunis\r\n"
          "7;G\xC3\xBCnther;Gro\xC3\x9F;1972-12-24;4,99;Kiel\r\n"
          "8;Hiro;Hayashi;1988-08-08;7777,77;Kobe\r\n"
          "9;Ines;Iglesias;1999-02-28;61,40;Vigo\r\n"
          "10;Jan;Jansen;1990-10-10;5,00;Delft\r\n"
          "11;Kim;Kang;1993-04-01;18,20;Busan\r\n");
    Write("sales/2026-01.csv", "order_id,customer_id,amount,order_date\r\n1001,3,19.90,2026-01-04\r\n"
                               "1002,1,5.00,2026-01-09\r\n");
    Write("sales/2026-02.csv", "order_id,customer_id,amount,order_date\r\n1003,2,7.50,2026-02-01\r\n");
    Write("sales/2026-03.csv", "order_id,customer_id,amount,order_date\r\n1004,9,99.00,2026-03-15\r\n");
    Write("sales/readme.txt", "Monthly order exports.\r\n");
  }
  std::string File(const std::string& name) const { return Dir.File(name); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Dir.File(name), std::ios::binary) << text;
  }
};

TShotEnvironment& Env() {
  static TShotEnvironment env;
  return env;
}

// The wizard's window as a widget of its own, owning the wizard.
class TWizardShot : public QWidget {
public:
  TWizardShot(const std::string& convertType, const std::string& store = "") {
    Env();
    auto options = std::make_unique<TConvertTypeOptions>(convertType);
    options->SourceStoreType = store;
    Wizard = TConvertWizardFactory::NewWizard(std::move(options));
    TWizardHost& host = Wizard->Host();
    host.setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&host);
    resize(900, 640);
  }
  ~TWizardShot() override { Wizard.reset(); }

  // The first page as the wizard starts it, without its modal loop.
  TWizardDlg* First() {
    TWizardDlg* page = Wizard->Page(0);
    page->Started = true;
    page->LoadFromSession();
    page->Shown = true;
    Wizard->Host().SetCurrent(page);
    setWindowTitle(Wizard->Host().windowTitle());
    return page;
  }
  template <class T>
  T* Page(int i) const {
    return dynamic_cast<T*>(Wizard->Page(i));
  }

  std::unique_ptr<TConvertWizard> Wizard;
};

std::unique_ptr<QWidget> OpenFile() {
  auto shot = std::make_unique<TWizardShot>("TxtToTable");
  auto* page = dynamic_cast<TOpenTxtDlg*>(shot->First());
  page->edtDataFile->SetFileName(QString::fromStdString(Env().File("customers.csv")));
  return shot;
}

// A semicolon file with CR LF whose first record holds a quoted line break:
// "Has Multi-Line Record" ticked by the detection; the data begins below a
// title of twelve lines.
std::unique_ptr<QWidget> OpenMultiLineFile() {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "Notes export, head line " + std::to_string(i) + "\r\n";
  text += "id;note;noted_on;amount\r\n1;\"line one\r\nline two\";03.04.2022;12,50\r\n"
          "2;plain;04.04.2022;3,00\r\n3;\"three\r\nlines\r\nhere\";05.04.2022;7,25\r\n";
  Env().Write("notes.csv", text);
  auto shot = std::make_unique<TWizardShot>("TxtToTable");
  auto* page = dynamic_cast<TOpenTxtDlg*>(shot->First());
  page->edtDataFile->SetFileName(QString::fromStdString(Env().File("notes.csv")));
  page->edtStartRow->setValue(13);
  return shot;
}

// A semicolon file quoted only where a value needs it: the first quote and
// line break come in its seventh record, and the page still shows the quote
// and ticks "Has Multi-Line Record".
std::unique_ptr<QWidget> OpenQuotedWhereNeeded() {
  std::string text = "id;name;city;amount;note\r\n";
  const char* names[] = {"Ann Archer", "Bob Baker", "Cecile Clement", "Dmitri Dvorak", "Eve Evans"};
  for (int i = 1; i <= 40; ++i) {
    std::string note = "call before noon";
    if (i == 7) note = "\"first line\r\nsecond line\"";
    if (i == 9) note = "\"gate; \"\"blue\"\" door\"";
    text += std::to_string(i) + ";" + names[i % 5] + ";Oslo;" + std::to_string(i * 3) + ",50;" + note + "\r\n";
  }
  Env().Write("quoted-where-needed.csv", text);
  auto shot = std::make_unique<TWizardShot>("TxtToTable");
  auto* page = dynamic_cast<TOpenTxtDlg*>(shot->First());
  page->edtDataFile->SetFileName(QString::fromStdString(Env().File("quoted-where-needed.csv")));
  return shot;
}

std::unique_ptr<QWidget> OpenFolder() {
  auto shot = std::make_unique<TWizardShot>("TxtSetToTable");
  auto* page = dynamic_cast<TOpenFolderDlg*>(shot->First());
  page->edtDataFolder->SetDirectory(QString::fromStdString(Env().File("sales")));
  page->cbbFilter->setCurrentText("*.csv");
  page->chkFileNameAsColumn->setChecked(true);
  page->PreviewFiles();
  return shot;
}

std::unique_ptr<QWidget> ConfigSource() {
  auto shot = std::make_unique<TWizardShot>("TxtSetToTable");
  auto* folder = dynamic_cast<TOpenFolderDlg*>(shot->First());
  folder->edtDataFolder->SetDirectory(QString::fromStdString(Env().File("sales")));
  folder->cbbFilter->setCurrentText("*.csv");
  folder->chkFileNameAsColumn->setChecked(true);
  folder->NextButton()->click();
  return shot;
}

std::unique_ptr<QWidget> OpenUrl() {
  auto shot = std::make_unique<TWizardShot>("TxtToTable", "Url");
  auto* page = dynamic_cast<TOpenUrlDlg*>(shot->First());
  page->edtUrl->setText("https://data.example.org/exports/customers.csv?day=2026-03-05");
  return shot;
}

std::unique_ptr<QWidget> SelectSourceKind() {
  auto dlg = std::make_unique<TSelectSourceFileTypeDlg>();
  dlg->HideFormatChoice();
  dlg->adjustSize();
  return dlg;
}

TScreenshots wizardShots({
    {"SelectSourceFileTypeDlg", SelectSourceKind},
    {"WizardOpenFile", OpenFile},
    {"WizardOpenMultiLineFile", OpenMultiLineFile},
    {"WizardOpenQuotedWhereNeeded", OpenQuotedWhereNeeded},
    {"WizardOpenFolder", OpenFolder},
    {"WizardConfigSource", ConfigSource},
    {"WizardOpenUrl", OpenUrl},
});

}  // namespace
