// The set-target page and the run pages as a user sees them, on a scratch
// database of the throwaway MariaDB: the target chosen with its field map,
// a run page during a run and after it, and the folder run page after two
// files.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <memory>

#include "../DestinationSide.h"
#include "../WizardFixtures.h"
#include "../WizardTestSupport.h"
#include "ScreenshotRegistry.h"
#include "UAppSlots.h"
#include "UConvertTypeOptions.h"
#include "UConvertWizard.h"
#include "UConvertWizardFactory.h"
#include "UCreateTableDialogHook.h"
#include "UDirectoryEdit.h"
#include "UFileNameEdit.h"
#include "UStringGrid.h"
#include "UOpenFolderDlg.h"
#include "UOpenTxtDlg.h"
#include "UOutputAllDlg.h"
#include "UOutputDlg.h"
#include "UPreviewSummaryDlg.h"
#include "UScriptedInteraction.h"
#include "USetTableDlg.h"
#include "UWizardHost.h"

namespace {

std::string Customers(int rows) {
  static const char* names[] = {"Ann Archer", "Bob Baker", "Cecile Clement", "Dmitri Dvorak", "Eve Evans"};
  std::string csv = "Customer Id,Full Name,Born.On,Balance (USD),Notes\r\n";
  for (int i = 1; i <= rows; ++i)
    csv += std::to_string(i) + "," + names[i % 5] + "," + std::to_string(1960 + i % 40) + "-0" +
           std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "," + std::to_string(i * 7 % 5000) + ".25,\r\n";
  return csv;
}

// A wizard on the scratch database whose pages are walked through their
// protocol (no modal window); the page to show is taken out of the wizard's
// window into this one.
class TWizardShot : public QWidget {
public:
  explicit TWizardShot(const char* convertType) {
    Side = std::make_unique<TDestinationSide>("shots");
    Side->Exec(
        "create table customers (customer_id int not null primary key, full_name varchar(60), born_on date, "
        "balance_usd decimal(12,2), email varchar(80))");
    Wizard = TConvertWizardFactory::NewWizard(std::make_unique<TConvertTypeOptions>(convertType));
    resize(760, 540);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
  }
  ~TWizardShot() override { Wizard.reset(); }

  template <class T>
  T* Page() {
    for (const auto& page : Wizard->Pages())
      if (auto* p = dynamic_cast<T*>(page.get())) return p;
    return nullptr;
  }
  // Enter forward, then Next's store.
  void Pass(TWizardDlg* page) {
    page->LoadFromSession();
    page->SaveToSession();
  }
  void Show(TWizardDlg* page) {
    Wizard->Host().RemovePage(page);
    layout()->addWidget(page);
    page->show();
    setWindowTitle(page->windowTitle());
  }

  TWizardEnvironment Env;
  TScriptedInteraction Dialogs;
  TInteractionScope Scope{Dialogs};
  std::unique_ptr<TDestinationSide> Side;
  TTempDir Dir;
  std::unique_ptr<TConvertWizard> Wizard;
};

std::unique_ptr<TWizardShot> FileWizard(int rows) {
  auto shot = std::make_unique<TWizardShot>("TxtToTable");
  auto* open = shot->Page<TOpenTxtDlg>();
  open->LoadFromSession();
  open->edtDataFile->SetFileName(QString::fromStdString(WriteFixture(shot->Dir, "customers.csv", Customers(rows))));
  open->SaveToSession();
  auto* target = shot->Page<TSetTableDlg>();
  target->LoadFromSession();
  return shot;
}

std::unique_ptr<QWidget> SetTarget() {
  auto shot = FileWizard(20);
  auto* target = shot->Page<TSetTableDlg>();
  target->cbbLoadType->setCurrentText("Upsert");
  target->cbbUpdateKey->setCurrentText("customer_id");
  target->grdFieldMap->SetCells(TSetTableDlg::colNullIf + 1, 4, "n/a");
  shot->Show(target);
  return shot;
}

// New Table on a header whose names hold blanks, brackets, a hyphen,
// letters beyond ASCII and a keyword: every column mapped to its field.
std::unique_ptr<TWizardShot> NewTableMapped() {
  struct TAccepting : TCreateTableDialogHook {
    bool ShowModal() override { return CreateProposedTable(); }
  };
  auto shot = std::make_unique<TWizardShot>("TxtToTable");
  AppSlots().CreateTableDialogMaker = [] { return std::make_unique<TAccepting>(); };
  auto* open = shot->Page<TOpenTxtDlg>();
  open->LoadFromSession();
  open->edtDataFile->SetFileName(QString::fromStdString(
      WriteFixture(shot->Dir, "orders.csv",
                   "Order No,Order Date,Amount (€),e-mail,Größe,select,Note\r\n"
                   "1001,2026-03-02,29260.8,ann@example.com,XL,yes,first order\r\n"
                   "1002,2026-03-05,44.21,bob@example.com,M,no,\r\n")));
  open->SaveToSession();
  auto* target = shot->Page<TSetTableDlg>();
  target->LoadFromSession();
  target->btnNewTable->click();
  shot->Show(target);
  return shot;
}

std::unique_ptr<QWidget> SetTargetNewTable() { return NewTableMapped(); }

// The same, e-mail left out of the load: the map names the field no column
// fills.
std::unique_ptr<QWidget> SetTargetUnfilledField() {
  auto shot = NewTableMapped();
  shot->Page<TSetTableDlg>()->grdFieldMap->item(3, TSetTableDlg::colInclude)->setCheckState(Qt::Unchecked);
  return shot;
}

// The summary page of the file wizard, the target chosen.
std::unique_ptr<QWidget> Summary() {
  auto shot = FileWizard(20);
  shot->Page<TSetTableDlg>()->SaveToSession();
  auto* summary = shot->Page<TPreviewSummaryDlg>();
  summary->LoadFromSession();
  summary->cbbConvertRows->setCurrentText("Part");
  summary->edtConvertRows->setValue(5000);
  summary->edtErrorsToAllow->setValue(50);
  shot->Show(summary);
  return shot;
}

// The run page after a run of the file.
std::unique_ptr<TWizardShot> RunFile(int rows, const std::function<void(TOutputDlg*)>& during) {
  auto shot = FileWizard(rows);
  auto* target = shot->Page<TSetTableDlg>();
  target->SaveToSession();
  auto* run = shot->Page<TOutputDlg>();
  shot->Show(run);
  shot->show();
  QApplication::processEvents();
  if (during) during(run);
  run->RunConvert();
  return shot;
}

std::unique_ptr<QWidget> RunDone() { return RunFile(2000, nullptr); }

// The page as it shows while the run is at about half of the rows.
std::unique_ptr<QWidget> Running() {
  auto picture = std::make_unique<QLabel>();
  picture->setObjectName("OutputDlgRunning");
  auto shot = RunFile(200000, [&](TOutputDlg* run) {
    QObject::connect(run->pbConvert, &QProgressBar::valueChanged, run, [&, run](int value) {
      if (!picture->pixmap().isNull() || value < run->pbConvert->maximum() / 2) return;
      // What a repaint during the run shows: a message pump comes at least
      // once a second.
      QApplication::processEvents();
      picture->setPixmap(run->window()->grab());
    });
  });
  picture->setWindowTitle("Convert Data");
  picture->resize(picture->pixmap().size());
  return picture;
}

// A run stopped at about 40 % of its rows, after it has returned.
std::unique_ptr<QWidget> RunStopped() {
  return RunFile(200000, [](TOutputDlg* run) {
    auto stopped = std::make_shared<bool>(false);
    QObject::connect(run->pbConvert, &QProgressBar::valueChanged, run, [run, stopped](int value) {
      if (*stopped || value < run->pbConvert->maximum() * 2 / 5) return;
      *stopped = true;
      run->btnStop->click();
    });
  });
}

std::unique_ptr<QWidget> FolderDone() {
  auto shot = std::make_unique<TWizardShot>("TxtSetToTable");
  const std::string folder = shot->Dir.File("in");
  mkdir(folder.c_str(), 0700);
  WriteFixture(shot->Dir, "in/customers_north.csv", Customers(300));
  std::string south = "Customer Id,Full Name,Born.On,Balance (USD),Notes\r\n";
  for (int i = 1001; i <= 1400; ++i) south += std::to_string(i) + ",South " + std::to_string(i) + ",1990-01-01,1.00,\r\n";
  WriteFixture(shot->Dir, "in/customers_south.csv", south);
  auto* choose = shot->Page<TOpenFolderDlg>();
  choose->LoadFromSession();
  choose->edtDataFolder->SetDirectory(QString::fromStdString(folder));
  choose->cbbFilter->setCurrentText("*.csv");
  choose->SaveToSession();
  auto* open = shot->Page<TOpenTxtDlg>();
  open->LoadFromSession();
  open->chkHeader->setChecked(true);
  open->SaveToSession();
  auto* target = shot->Page<TSetTableDlg>();
  target->LoadFromSession();
  target->cbbDestTable->setCurrentText("customers");
  target->cbbDestTableChange();
  target->SaveToSession();
  auto* run = shot->Page<TOutputAllDlg>();
  shot->Show(run);
  shot->show();
  QApplication::processEvents();
  run->RunConvert();
  return shot;
}

TScreenshots runPageShots({
    {"SetTableDlg", SetTarget},
    {"SetTableDlgNewTable", SetTargetNewTable},
    {"SetTableDlgUnfilledField", SetTargetUnfilledField},
    {"WizardSummary", Summary},
    {"OutputDlgRunning", Running},
    {"OutputDlgDone", RunDone},
    {"OutputDlgStopped", RunStopped},
    {"OutputAllDlgDone", FolderDone},
});

}  // namespace
