// Renders every form of the interface into a PNG of its own, for a look at
// them as a user sees them: scripts/screenshots.sh runs it under Xvfb.
//   tabulon_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "ScreenshotRegistry.h"
#include "UScriptedInteraction.h"
#include "ULogViewerForm.h"
#include "UMainForm.h"
#include "UMDIFormManager.h"
#include "UMDIPager.h"
#include "USqlEditor.h"
#include "UStringGrid.h"
#include "UTabRenameDlg.h"
#include "UTextViewerForm.h"
#include "WizardTree.h"

namespace {

// The step list as a wizard page shows it: docked left, 160 wide, on the
// pages' dark blue, the second step current.
std::unique_ptr<QWidget> StepList() {
  auto tree = std::make_unique<TWizardTree>();
  tree->SetItems({"Open Source", "Set Target", "Summary", "Convert Data"});
  tree->ApplyPageLook();
  tree->resize(160, 420);
  return tree;
}

std::unique_ptr<QWidget> StepListFolder() {
  auto tree = std::make_unique<TWizardTree>();
  tree->SetItems({"Open Source Set", "Config Source", "Set Target", "Summary", "Convert Data"});
  tree->ApplyPageLook();
  tree->SetItemIndex(3);
  tree->resize(160, 420);
  return tree;
}

std::unique_ptr<QWidget> LogViewer() {
  auto form = std::make_unique<TLogViewerForm>();
  form->SetLogText(
      "2026-03-05 09:14:02:118\t[debug]\tStart tabulon\r\n"
      "2026-03-05 09:14:07:530\t[debug]\tLogon: root@127.0.0.1:3306:shop\r\n"
      "2026-03-05 09:14:21:004\t[debug]\tNewWizard, ConvertTypeOptions, ConvertType=TxtToTable\r\n"
      "2026-03-05 09:14:40:771\t[debug]\tSourceOptions.PrepareConvert\r\n"
      "2026-03-05 09:14:40:772\t[debug]\tDestOptions.PrepareConvert\r\n"
      "2026-03-05 09:14:40:790\t[debug]\tTGridDataConverter.Init ConvertItem.Prepare\r\n"
      "2026-03-05 09:14:40:812\t[debug]\tTGridDataConverter.Init DataReader.Open\r\n"
      "2026-03-05 09:14:40:845\t[debug]\tTGridDataConverter.StartConvert DataWriter.BeforeWork\r\n"
      "2026-03-05 09:14:41:203\t[error]\tRow 17: Incorrect date value: '2026-02-30' for column 'born'\r\n"
      "2026-03-05 09:14:44:960\t[debug]\tTGridDataConverter.EndConvert DataWriter.AfterWork\r\n"
      "2026-03-05 09:14:44:961\t[debug]\tTGridDataConverter.EndConvert Done\r\n"
      "2026-03-05 09:14:44:962\t[debug]\tcustomers.csv: 120000 rows, 119999 converted, 1 error\r\n");
  return form;
}

std::unique_ptr<QWidget> TextViewer() {
  auto form = std::make_unique<TTextViewerForm>();
  form->SetCaption("The first 10 lines of /home/ann/data/customers.csv");
  form->SetText(
      "id,first_name,last_name,email,born,balance\r\n"
      "1,Ann,Archer,ann.archer@example.com,1984-03-12,1520.50\r\n"
      "2,Bob,Baker,bob.baker@example.com,1979-11-02,-35.00\r\n"
      "3,Cecile,Clement,cecile@example.org,1991-07-23,0.00\r\n"
      "4,Dmitri,Dvorak,d.dvorak@example.net,1968-01-30,88012.75\r\n"
      "5,Eve,Evans,eve@example.com,2001-05-05,12.00\r\n"
      "6,Fatima,Farouk,fatima.farouk@example.com,1995-09-17,300.10\r\n"
      "7,Günther,Groß,g.gross@example.de,1972-12-24,4.99\r\n"
      "8,Hiro,Hayashi,hiro@example.jp,1988-08-08,7777.77\r\n"
      "9,Ines,Iglesias,ines@example.es,1999-02-28,61.40\r\n"
      "\r\n...\r\n");
  return form;
}

std::unique_ptr<QWidget> TabRename() {
  auto dlg = std::make_unique<TTabRenameDlg>();
  dlg->lblCurrentName->setText("Query");
  dlg->edtNewName->setText("Orders of March");
  return dlg;
}

// Two query tabs in the main window's page control, with the grid and SQL
// editor of the kit inside.
class TSampleQuery : public QWidget {
public:
  explicit TSampleQuery(QWidget* parent) : QWidget(parent) {
    auto* editor = new TSqlEditor(this);
    editor->setObjectName("memSql");
    editor->SetText("select id, first_name, born\n  from customers\n where born >= '1980-01-01'\n order by id;");
    auto* grid = new TStringGrid(this);
    grid->setObjectName("SqlGrid");
    grid->SetColCount(5);
    grid->SetRowCount(4);
    const char* rows[4][3] = {{"id", "first_name", "born"}, {"1", "Ann", "1984-03-12"},
                              {"3", "Cecile", "1991-07-23"}, {"9", "Ines", "1999-02-28"}};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) grid->SetCells(c + 1, r, rows[r][c]);
    grid->SetColumnKind(3, TStringGrid::TColumnKind::CheckBox);
    grid->SetCells(4, 0, "Include");
    grid->SetCells(4, 1, "1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor, 1);
    layout->addWidget(grid, 1);
  }
};

std::unique_ptr<QWidget> TabbedForms() {
  auto window = std::make_unique<QWidget>();
  window->setObjectName("MainForm");
  window->resize(760, 520);
  auto* pages = new QTabWidget(window.get());
  pages->setObjectName("pgcForms");
  auto* layout = new QVBoxLayout(window.get());
  layout->addWidget(pages);
  // The manager lives as long as the window.
  auto* manager = new TMDIFormManager(window.get(), pages);
  QObject::connect(window.get(), &QObject::destroyed, [manager] { delete manager; });
  TSampleQuery* form = nullptr;
  manager->Pager()->AddForm(form, " Query");
  manager->Pager()->AddForm(form, " Query");
  return window;
}

TScreenshots kitShots({
    {"MainForm", [] { return std::make_unique<TMainForm>("Tabulon"); }},
    {"StepList", StepList},
    {"StepListFolder", StepListFolder},
    {"LogViewerForm", LogViewer},
    {"TextViewerForm", TextViewer},
    {"TabRenameDlg", TabRename},
    {"TabbedForms", TabbedForms},
});

}  // namespace

std::vector<TScreenshot>& RegisteredScreenshots() {
  static std::vector<TScreenshot> shots;
  return shots;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Tabulon");
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  // A form that asks a question or shows a warning or error while it is
  // being made is a fault of its picture: the question is answered No /
  // Cancel and reported here, never left waiting for a click. The forms'
  // own scripted services (a wizard's) report here too.
  const char* current = "";
  int surprises = 0;
  TScriptedInteraction::SetSurpriseReporter([&](const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", current, what.c_str());
    ++surprises;
  });
  TScriptedInteraction dialogs;
  TInteractionScope scope(dialogs);
  int failed = 0;
  for (const TScreenshot& f : RegisteredScreenshots()) {
    current = f.Name;
    const int before = surprises;
    std::unique_ptr<QWidget> w = f.Make();
    if (!w) {
      std::fprintf(stderr, "%s: no form\n", f.Name);
      ++failed;
      continue;
    }
    w->show();
    QApplication::processEvents();
    if (surprises != before) ++failed;
    const QString file = folder.filePath(QString(f.Name) + ".png");
    if (!w->grab().save(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
      ++failed;
    } else {
      std::printf("%s\n", file.toLocal8Bit().constData());
    }
  }
  TScriptedInteraction::SetSurpriseReporter(nullptr);
  // Also a surprise while a form closed.
  return failed == 0 && surprises == 0 ? 0 : 1;
}
