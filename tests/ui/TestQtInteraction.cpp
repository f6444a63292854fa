// The real modal service on Qt's own dialogs: buttons, captions, the input
// box, and the file dialogs' filters, start folder and default extension.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "TestSupport.h"
#include "UQtInteraction.h"
#include "UiTestHelpers.h"

namespace {
// Presses the message box's button of that role and notes what it showed.
struct TBoxSeen {
  QString Caption;
  QString Text;
  QMessageBox::StandardButtons Buttons;
};

// Call this before the call that opens the box, which does not return until the box is closed. The
// button is copied into the callback, but seen is held by reference and must still exist when the
// box appears.
void PressOnBox(QMessageBox::StandardButton press, TBoxSeen& seen) {
  WhenModal([press, &seen](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    // Everything is noted before the click, because the click ends the box.
    seen = {box->windowTitle(), box->text(), box->standardButtons()};
    box->button(press)->click();
  });
}
}  // namespace

TEST(QtInteraction, QuestionBoxesAnswerByTheirButtons) {
  TQtInteraction ui;
  TBoxSeen seen;
  PressOnBox(QMessageBox::Yes, seen);
  EXPECT_TRUE(ui.AskYesNo("Start Converting?"));
  EXPECT_EQ(seen.Text, "Start Converting?");
  EXPECT_EQ(seen.Caption, "Tabulon");  // the application's name when none is given
  EXPECT_EQ(seen.Buttons, QMessageBox::Yes | QMessageBox::No);

  // The same seen is filled again by each box, so checks on it must come before the next box
  // opens.
  PressOnBox(QMessageBox::No, seen);
  EXPECT_FALSE(ui.AskYesNo("Save changed session now?"));

  PressOnBox(QMessageBox::Cancel, seen);
  EXPECT_FALSE(ui.AskOkCancel("Unknown host key. Accept it?", "SSH"));
  EXPECT_EQ(seen.Caption, "SSH");
  EXPECT_EQ(seen.Buttons, QMessageBox::Ok | QMessageBox::Cancel);

  PressOnBox(QMessageBox::Ok, seen);
  ui.ShowError("Form create error", "System Error");
  EXPECT_EQ(seen.Caption, "System Error");
  EXPECT_EQ(seen.Buttons, QMessageBox::Ok);
}

TEST(QtInteraction, InputBoxKeepsTheValueOnCancel) {
  TQtInteraction ui;
  WhenModal([](QWidget* w) {
    auto* input = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->textValue(), "10");
    EXPECT_EQ(input->labelText(), "Value of :id");
    input->setTextValue("42");
    input->accept();
  });
  // The value goes both ways: "10" fills the box when it opens, and the accepted "42" comes back
  // in the same variable.
  QString value = "10";
  EXPECT_TRUE(ui.InputBox("Parameter", "Value of :id", value));
  EXPECT_EQ(value, "42");
  // Rejecting needs nothing beyond QDialog. The value still holds 42 from the first box, so a
  // cancel that wrote anything back would show.
  WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(ui.InputBox("Parameter", "Value of :id", value));
  EXPECT_EQ(value, "42");
}

TEST(QtInteraction, SaveDialogTakesTheFormsFilterAndExtension) {
  TQtInteraction ui;
  TTempDir dir;
  QStringList filters;
  QString startFolder;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    startFolder = dialog->directory().absolutePath();
    // The name is chosen without an extension, so the ".sql" in the final orders.sql can only come
    // from the default extension passed below.
    dialog->selectFile(QString::fromStdString(dir.File("orders")));
    // QFileDialog declares accept() protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  QString name = "query.sql";
  // The filter text alternates label and pattern, split at each bar. These four parts make two
  // filters, and Qt is given the labels, which already carry their patterns in parentheses.
  ASSERT_TRUE(ui.SaveFileName("Save SQL", "Sql file (*.sql)|*.sql|All (*.*)|*.*", "sql",
                              QString::fromStdString(dir.Path()), name));
  EXPECT_EQ(filters, QStringList({"Sql file (*.sql)", "All (*.*)"}));
  EXPECT_EQ(startFolder, QString::fromStdString(dir.Path()));
  EXPECT_EQ(name, QString::fromStdString(dir.File("orders.sql")));
}
