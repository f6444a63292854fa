// The data viewer on the throwaway MariaDB (and, for the numbers both show,
// the SQL window's grid), the font settings text and the memo page's font.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "SqlTestDb.h"
#include "UAppConfig.h"
#include "UAppHooks.h"
#include "UDBGrid.h"
#include "UFontTextUtils.h"
#include "UMemoDBViewForm.h"
#include "UScriptedInteraction.h"
#include "USqlForm.h"
#include "UViewDataForm.h"
#include "UiTestHelpers.h"

using TKind = TScriptedInteraction::TKind;

TEST(FontText, AFontBecomesOneTextAndComesBack) {
  QFont plain("Courier New", 10);
  EXPECT_EQ(FontToText(plain, Qt::black), "1, \"Courier New\", 10, [], [clBlack]");
  // The third argument leaves the colour field out altogether, brackets included.
  EXPECT_EQ(FontToText(plain, Qt::black, false), "1, \"Courier New\", 10, []");
  QFont styled("DejaVu Sans", 12);
  styled.setBold(true);
  styled.setItalic(true);
  styled.setStrikeOut(true);
  // A colour without a name is written as blue, green, red in hex: red 12, green 34 and blue 56
  // become $563412. The styles are joined by bars inside one pair of brackets.
  const QString text = FontToText(styled, QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(text, "1, \"DejaVu Sans\", 12, [Bold|Italic|Strikeout], [$563412]");

  struct TCase {
    QString Text;
    QFont Font;
    QColor Color;
  } cases[] = {{"1, \"Courier New\", 10, [], [clBlack]", plain, Qt::black}, {text, styled, QColor(0x12, 0x34, 0x56)}};
  for (const TCase& c : cases) {
    // Family, size and colour start out different from both cases, so a field that TextToFont
    // failed to set would be noticed.
    QFont f("Sans", 7);
    QColor color = Qt::green;
    ASSERT_TRUE(TextToFont(c.Text, f, color)) << c.Text.toStdString();
    EXPECT_EQ(f.family(), c.Font.family());
    EXPECT_EQ(f.pointSize(), c.Font.pointSize());
    EXPECT_EQ(f.bold(), c.Font.bold());
    EXPECT_EQ(f.italic(), c.Font.italic());
    EXPECT_EQ(f.underline(), c.Font.underline());
    EXPECT_EQ(f.strikeOut(), c.Font.strikeOut());
    EXPECT_EQ(color, c.Color);
  }
}

TEST(FontText, AMalformedTextLeavesTheFontAlone) {
  // The text with notAColour is correct up to its last field, yet the font must still be Sans 7
  // afterwards. So nothing may be assigned until the whole text has been read.
  for (const char* bad : {"", "Courier New", "x, \"Courier\", 10, [], [clBlack]", "1, \"Courier\", ten, [], [clBlack]",
                          "1, \"Courier\", 10", "1, \"Courier\", 10, [], [notAColour]", "1, Courier, 10, [], [clRed]"}) {
    QFont f("Sans", 7);
    QColor color = Qt::green;
    EXPECT_FALSE(TextToFont(bad, f, color)) << bad;
    EXPECT_EQ(f.family(), "Sans") << bad;
    EXPECT_EQ(f.pointSize(), 7) << bad;
    EXPECT_EQ(color, QColor(Qt::green)) << bad;
  }
}

TEST(FontText, TheMemoPageTakesTheSavedFontAndPassesOverABadOne) {
  TTempDir home;
  const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
  // Sends the settings to a temporary folder, so the user's own font setting is neither read nor
  // overwritten.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.Path()));
  struct TRestore {
    QByteArray Value;
    // Puts the variable back even if the test is left early, and before the folder is removed,
    // since home is declared first. A variable that was unset comes back empty, which the XDG
    // rules treat as unset.
    ~TRestore() { qputenv("XDG_DATA_HOME", Value); }
  } restore{oldHome};
  WriteAppConfig(AppConfigKeys::Font, "1, \"DejaVu Serif\", 14, [Bold], [clRed]");
  {
    // The page takes up the saved font while it is being built, so the setting has to be written
    // before this line. The same holds for the pages below.
    TMemoDBViewForm page;
    EXPECT_EQ(page.DBMemo->font().pointSize(), 14);
    EXPECT_TRUE(page.DBMemo->font().bold());
    EXPECT_EQ(page.DBMemo->palette().color(QPalette::Text), QColor(Qt::red));
  }
  WriteAppConfig(AppConfigKeys::Font, "1, \"DejaVu Serif\"; 14");
  {
    TMemoDBViewForm page;  // no error on opening
    // The default size depends on the system, so the test merely asks that the 14 of the
    // unreadable text was not taken.
    EXPECT_NE(page.DBMemo->font().pointSize(), 14);
  }
  TScriptedInteraction user;
  TInteractionScope scope(user);
  // The scripted choice is in Qt's own font format. The setting checked at the end is in the
  // FontToText form, so the page must have converted it; the colour there is black because the
  // unreadable setting gave none.
  user.Answer(TKind::Font, true, QFont("DejaVu Sans Mono", 11).toString());
  {
    TMemoDBViewForm page;
    page.ChooseFont();
    EXPECT_EQ(page.DBMemo->font().pointSize(), 11);
  }
  EXPECT_EQ(ReadAppConfig(AppConfigKeys::Font), "1, \"DejaVu Sans Mono\", 11, [], [clBlack]");
}

TEST(ViewDataForm, ShowsTheRowsWithTheirCountAndCappedColumns) {
  REQUIRE_TEST_DB();
  TSqlTestDb db("vdf");
  db.Exec("create table `odd name` (id int primary key, txt text)");
  // seq_1_to_120 is a table of MariaDB's Sequence engine that yields the numbers 1 to 120. Each
  // text has 600 characters, far wider than the column limit, and the space in the table's name
  // makes quoting necessary.
  db.Exec("insert into `odd name` select seq, repeat('long text ', 60) from seq_1_to_120");
  QWidget main;
  main.resize(900, 700);
  main.show();
  struct TSeen {
    QString Caption, Count;
    int Rows = 0, Width = 0;
    bool CloseClosed = false;
    // Starts as the opposite of what is expected, as does CloseClosed, so a callback that never
    // ran cannot pass.
    bool Editable = true;
  } seen;
  // Runs while the viewer is open and copies what it shows, because the calls below return only
  // after the form is closed. Column 0 is the id, so column 1 is the long text.
  auto look = [&](QWidget* w) {
    auto* form = qobject_cast<TViewDataForm*>(w);
    ASSERT_NE(form, nullptr);
    seen.Caption = form->windowTitle();
    seen.Count = form->txtCount->text();
    seen.Rows = form->grdData->model()->rowCount();
    seen.Width = form->grdData->columnWidth(1);
    seen.Editable = form->grdData->model()->flags(form->grdData->model()->index(0, 1)) & Qt::ItemIsEditable;
    form->btnClose->click();
    seen.CloseClosed = !form->isVisible();
  };
  WhenModal(look);
  EXPECT_TRUE(TViewDataForm::ViewTable(&main, &db.Factory(), db.Database(), "odd name"));
  EXPECT_EQ(seen.Caption, "View Data");
  EXPECT_EQ(seen.Count, "120 Records");
  // The grid has loaded some of the rows but not the whole table, so the 120 in the count label
  // cannot come from counting the loaded rows.
  EXPECT_GE(seen.Rows, 50);
  EXPECT_LT(seen.Rows, 120);
  EXPECT_EQ(seen.Width, 300);
  EXPECT_FALSE(seen.Editable);
  EXPECT_TRUE(seen.CloseClosed);

  // Two selects: no record count.
  TViewDataForm form(&main);
  // Here the caller makes the form, so its own title must survive and the connection has to be set
  // before the SQL is opened.
  form.setWindowTitle("Orders");
  form.SetConnection(&db.Factory());
  WhenModal(look);
  form.OpenSql("select * from `odd name` where id in (select id from `odd name` where id < 3)");
  EXPECT_EQ(seen.Caption, "Orders");
  EXPECT_EQ(seen.Count, "");
  EXPECT_EQ(seen.Rows, 2);
  // The form still exists after it was closed, but its query must no longer be open.
  EXPECT_FALSE(form.Query().Active());
}

// Decimals are shown as the server returns them: their scale with trailing
// zeros, every digit of a long one, a negative zero fraction kept.
TEST(ViewDataForm, DecimalsKeepTheirScale) {
  REQUIRE_TEST_DB();
  TSqlTestDb db("vdd");
  db.Exec("create table amounts (id int primary key, price decimal(10,2), rate decimal(30,10), qty int, f double)");
  // The long rate has 30 digits, while a double holds about 17. A value that passed through a
  // double on its way to the grid would come out changed.
  db.Exec("insert into amounts values (1, 29260.80, 12345678901234567890.1234567890, 7, 2.5), "
          "(2, -0.50, 0.0000000000, 0, 0.125), (3, null, 1.0000000001, null, null)");
  QWidget main;
  QStringList cells;
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TViewDataForm*>(w);
    ASSERT_NE(form, nullptr);
    const QAbstractItemModel* model = form->grdData->model();
    for (int row = 0; row < model->rowCount(); ++row)
      for (int col = 1; col < model->columnCount(); ++col) cells << model->index(row, col).data().toString();
    form->btnClose->click();
  });
  EXPECT_TRUE(TViewDataForm::ViewTable(&main, &db.Factory(), db.Database(), "amounts"));
  // The id column is skipped, so there are four texts to a row; a null shows as an empty text.
  EXPECT_EQ(cells, QStringList({"29260.80", "12345678901234567890.1234567890", "7", "2.5",
                                "-0.50", "0.0000000000", "0", "0.125",
                                "", "1.0000000001", "", ""}));
}

// A float shows no more digits than its type holds (the shortest text that
// reads back to the same value), at most as many decimals as its display
// format has, and never an exponent; a decimal beside it shows what the
// server holds. The run page's data viewer and the SQL window's grid alike.
TEST(NumberGrids, FloatsShowTheDigitsTheyHoldAndDecimalsWhatTheServerHolds) {
  REQUIRE_TEST_DB();
  TSqlTestDb db("flt");
  db.Exec("create table nums (id int primary key, d double, f float, n decimal(12,2))");
  // The exponents in 0.1e0 + 0.2e0 make the server add doubles, giving 0.30000000000000004; plain
  // 0.1 + 0.2 would be an exact decimal sum.
  db.Exec("insert into nums values (1, 29260.8, 29260.8, 29260.80), (2, 44.21, 44.21, 44.21), "
          "(3, 424.45, 424.45, 424.45), (4, 0.1e0 + 0.2e0, 0.5, 0.30), (5, 1e20, 1e-7, -1234567890.12), "
          "(6, -0.000000000000000001, -2.5, 0.00), (7, null, null, null)");
  // The float nearest to 29260.8 is 29260.80078125, and the extra digits must not show. The tiny
  // negative double in row 6 rounds to nothing within fifteen decimals and loses its minus sign as
  // well.
  const QStringList expected = {"29260.8", "29260.8", "29260.80",
                                "44.21", "44.21", "44.21",
                                "424.45", "424.45", "424.45",
                                "0.3", "0.5", "0.30",  // fifteen decimals at most
                                "100000000000000000000", "0.0000001", "-1234567890.12",
                                "0", "-2.5", "0.00",
                                "", "", ""};
  // The viewer shows the whole table and starts at column 1 to pass over the id; the SQL window's
  // select leaves the id out and starts at 0. Both then give the same 21 texts.
  auto cells = [](const QAbstractItemModel* model, int firstColumn) {
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
      for (int col = firstColumn; col < model->columnCount(); ++col) out << model->index(row, col).data().toString();
    return out;
  };

  QWidget main;
  QStringList viewed;
  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TViewDataForm*>(w);
    ASSERT_NE(form, nullptr);
    viewed = cells(form->grdData->model(), 1);
    form->btnClose->click();
  });
  EXPECT_TRUE(TViewDataForm::ViewTable(&main, &db.Factory(), db.Database(), "nums"));
  EXPECT_EQ(viewed, expected);

  TScriptedInteraction user;
  TInteractionScope scope(user);
  TSqlForm sql;
  TScopedAppHooks hooks;  // after the form: the pumps it holds go first
  sql.SetConnection(&db.Factory());
  // Sorting by id, though it is not selected, keeps the rows in the order of the expected list.
  sql.SetSql("select d, f, n from nums order by id");
  sql.actRunSqlExecute();
  // If the statement fails there is no grid to read, so the test stops here and prints the
  // window's message text.
  ASSERT_TRUE(sql.ShowsGrid()) << sql.memInfo->toPlainText().toStdString();
  EXPECT_EQ(cells(sql.SqlGrid->model(), 0), expected);
}
