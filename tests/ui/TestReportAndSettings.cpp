// The error report posted to a local HTTP server, the settings dialog and
// the database information.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "UAppConfig.h"
#include "UAppSlots.h"
#include "UDBImportSettings.h"
#include "UDBInfoDlg.h"
#include "UDBObjectFactory.h"
#include "UDebugHelper.h"
#include "ULogFileUtils.h"
#include "ULinkLabel.h"
#include "UPaths.h"
#include "UProductInfo.h"
#include "UExceptionReportDlg.h"
#include "ULoadOptionDlg.h"
#include "ULog.h"
#include "UMainForm.h"
#include "UScreenCapture.h"
#include "UScriptedInteraction.h"
#include "UiTestHelpers.h"
#include "UserFolder.h"

TEST(ExceptionReport, KnownErrorsShowACategoryAndSendTheWholeText) {
  struct TCase {
    const char* Text;
    const char* Shown;
  };
  // A known phrase counts only at the start of the text: "Access violation at..." becomes "Memory
  // Error", while "at Access violation" is shown as it stands. Text without a known start is shown
  // whole.
  const TCase cases[] = {
      {"Access violation at address 0000 in module x", "Memory Error"},
      {"Assertion failure (x.cpp, line 3)", "Assertion failure"},
      {"UniDAC: lost connection", "Database Error"},
      {"Table 'orders' is full", "Table 'orders' is full"},
      {"at Access violation", "at Access violation"},
  };
  for (const TCase& c : cases) {
    TExceptionReportDlg dlg;
    dlg.PrepareHint(c.Text);
    EXPECT_EQ(dlg.memMessage->toPlainText(), c.Shown);
    // The fields are checked by position, so adding or reordering one in the dialog breaks the
    // checks below. The last field carries the original text even when the user sees just a
    // category.
    const auto& f = dlg.ReportFields();
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], std::make_pair(std::string("app_name"), std::string("Tabulon")));
    EXPECT_EQ(f[1].second, "Linux64");
    EXPECT_EQ(f[2].second, TProductInfo::FullVersion());
    // rfind with position 0 is a prefix test; whatever system details follow "Linux64" are left
    // open.
    EXPECT_EQ(f[3].second.rfind(std::string("Exception: ") + c.Text + "\r\n\r\nSystem Info: Linux64", 0), 0u);
    EXPECT_EQ(f[4], std::make_pair(std::string("msg"), std::string(c.Text)));
  }
  TExceptionReportDlg mongo;
  mongo.PrepareHint("Cannot load client library libmongoc-1.0.so");
  EXPECT_TRUE(mongo.memMessage->toPlainText().endsWith("You need to install the MongoDB C Driver."));
  // isHidden() tells whether the label itself was hidden. isVisible() would be false here in any
  // case, because the dialog is never shown.
  EXPECT_FALSE(mongo.LblLink->isHidden());
}

namespace {
// The member order matters: the server is built from the path of FServed and the scope from FAsk,
// so each must be declared after what it uses. Destruction runs the other way round.
class ReportPost : public testing::Test {
protected:
  // The configured address is only the base; the dialog adds the script name, giving
  // /record/report_exception.php.
  void SetUp() override { WriteAppConfig("ServiceUrl", FServer.Url("/record")); }
  // The test server leaves the request it received in the served folder under the script's name,
  // request line and headers included. A missing file therefore means that nothing was posted.
  std::string Request() { return ReadWholeFile(FServed.File("report_exception.php")); }
  TUserFolderScope FUser;
  TTempDir FServed;
  TTestHttpServer FServer{FServed.Path()};
  TScriptedInteraction FAsk;
  TInteractionScope FAskScope{FAsk};
};
}  // namespace

TEST_F(ReportPost, WithoutScreenshotTheFormIsUrlEncoded) {
  // Puts something in the log, so that its absence from the request and its survival afterwards
  // both prove something.
  TLog::GetLogger()->Debug("a line of the debug log");
  TExceptionReportDlg dlg;
  dlg.SetScreenshot("");
  EXPECT_FALSE(dlg.ChkScreenshot->isChecked());
  dlg.ChkLog->setChecked(false);
  dlg.PrepareHint("Table 'orders' is full");
  dlg.SendReport();
  EXPECT_TRUE(dlg.Sent());
  const std::string r = Request();
  EXPECT_EQ(r.rfind("POST /record/report_exception.php HTTP/1.1", 0), 0u) << r;
  EXPECT_NE(r.find("application/x-www-form-urlencoded"), std::string::npos);
  // Blanks are encoded as %20, not as a plus sign, and the colon as %3A. The version is written
  // out here, so this line has to follow a change of the product version.
  EXPECT_NE(r.find("app_name=Tabulon&os_version=Linux64&app_version=1.0.0.1&info=Exception%3A%20Table"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("&msg=Table%20%27orders%27%20is%20full"), std::string::npos) << r;
  EXPECT_EQ(r.find("screenshot"), std::string::npos);
  EXPECT_EQ(r.find("log="), std::string::npos) << "the log was not ticked";
  // A log that was not sent must not be cleared.
  EXPECT_NE(TDebugHelper::GetLogText().find("a line of the debug log"), std::string::npos);
}

TEST_F(ReportPost, WithScreenshotItIsMultipartWithTheJpegAndTheLogIsCleared) {
  TMainForm main("Tabulon");
  main.show();
  main.activateWindow();
  const std::string shot = GetAppDataDir() + "screenshot.jpg";
  ASSERT_TRUE(SaveScreenshot(shot));
  // The bytes are kept so that the body of the post can be compared with the file exactly.
  const std::string jpeg = ReadWholeFile(shot);
  ASSERT_GT(jpeg.size(), 100u);
  // A JPEG file starts with the marker FF D8, followed by the FF of the next marker.
  EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
  TLog::GetLogger()->Debug("the debug line sent along");

  TExceptionReportDlg dlg;
  dlg.SetScreenshot(shot);
  EXPECT_TRUE(dlg.ChkScreenshot->isChecked());
  EXPECT_FALSE(dlg.MemLog->toPlainText().isEmpty());
  dlg.PrepareHint("Access violation at address 0");
  dlg.SendReport();
  const std::string r = Request();
  EXPECT_NE(r.find("multipart/form-data"), std::string::npos);
  // In a multipart body the value follows a blank line and is not percent-encoded. It is again the
  // full text, not the category.
  EXPECT_NE(r.find("name=\"msg\"\r\n\r\nAccess violation at address 0\r\n"), std::string::npos) << r.substr(0, 2000);
  EXPECT_NE(r.find("name=\"screenshot\"; filename=\"screenshot.jpg\""), std::string::npos);
  // The search works on binary data because std::string carries its length and does not stop at a
  // zero byte.
  EXPECT_NE(r.find(jpeg), std::string::npos) << "the file's bytes";
  EXPECT_NE(r.find("name=\"log\""), std::string::npos);
  EXPECT_NE(r.find("the debug line sent along"), std::string::npos);
  EXPECT_EQ(TDebugHelper::GetLogText().find("the debug line sent along"), std::string::npos) << "cleared";
}

TEST_F(ReportPost, NothingIsSentUnlessTheUserPressesSend) {
  bool sawDialog = false;
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TExceptionReportDlg*>(modal);
    // For another kind of window sawDialog stays false, and the check after ShowReport fails.
    if (!dlg) return;
    sawDialog = dlg->memMessage->toPlainText() == "Memory Error";
    dlg->CancelBtn->click();
  });
  TExceptionReportDlg::ShowReport("Access violation at address 0");
  EXPECT_TRUE(sawDialog);
  EXPECT_FALSE(FileExists(FServed.File("report_exception.php")));
  // Cancelling brings no thanks either; the message belongs to a successful send.
  EXPECT_TRUE(FAsk.Texts().isEmpty());

  WhenModal([](QWidget* modal) {
    if (auto* dlg = qobject_cast<TExceptionReportDlg*>(modal)) dlg->OKBtn->click();
  });
  TExceptionReportDlg::ShowReport("Table 'orders' is full");
  EXPECT_NE(Request().find("msg"), std::string::npos);
  EXPECT_EQ(FAsk.Texts(), QStringList({"Thanks for your report."}));
}

TEST_F(ReportPost, WithoutServiceNothingIsSent) {
  WriteAppConfig("ServiceUrl", "");
  TExceptionReportDlg dlg;
  dlg.PrepareHint("x");
  EXPECT_FALSE(dlg.SendReport());
  EXPECT_FALSE(dlg.Sent());
  // The reason appears in the dialog's own label, and the interaction service is not used for
  // failures.
  EXPECT_EQ(dlg.lblSendError->text(), "The report could not be sent: there is no report service to send it to.");
  EXPECT_FALSE(dlg.lblSendError->isHidden());
  EXPECT_TRUE(FAsk.Texts().isEmpty());
}

// A post the service refuses (or that never arrives) says so in the dialog,
// which stays open with the log kept; the next try that gets through sends
// the log, clears it and closes the dialog.
TEST_F(ReportPost, AFailedPostSaysSoKeepsTheLogAndCanBeTriedAgain) {
  struct TFailure {
    std::string ServiceUrl;
    std::string Shown;  // the start of the text shown
  };
  // The first address reaches the server and gets status 500; the second is a port where no
  // service is expected to answer. Only the start of the second message is fixed, since the rest
  // is the network error's own wording.
  const TFailure failures[] = {
      {FServer.Url("/status/500"),
       "The report could not be sent: Unexpected response status code: 500 (Internal Server Error)"},
      {"http://127.0.0.1:1", "The report could not be sent: "},
  };
  for (const TFailure& f : failures) {
    SCOPED_TRACE(f.ServiceUrl);
    // Each round starts with an empty log and no stored request; otherwise the request of the
    // first round could satisfy the checks of the second.
    TDebugHelper::Clear();
    DeleteFile(FServed.File("report_exception.php"));
    TLog::GetLogger()->Debug("the line to be reported");
    struct TSeen {
      bool OpenAfterFailure = false;
      QString Error;
      bool LogKept = false;
      bool ErrorHiddenAfterSuccess = false;
    } seen;
    // The members of seen start out false or empty, so a callback that returns early at an ASSERT
    // also fails the checks after ShowReport.
    WhenModal([&](QWidget* modal) {
      auto* dlg = qobject_cast<TExceptionReportDlg*>(modal);
      ASSERT_NE(dlg, nullptr);
      ASSERT_TRUE(dlg->ChkLog->isChecked());
      dlg->ChkScreenshot->setChecked(false);  // a URL-encoded post
      // The address is changed while the dialog is open, which works because it is looked up at
      // each send and not when the dialog is built.
      WriteAppConfig("ServiceUrl", f.ServiceUrl);
      dlg->OKBtn->click();
      // These readings directly after click() rely on the post being finished when click()
      // returns.
      seen.OpenAfterFailure = dlg->isVisible();
      // A hidden label counts as no error, whatever text it still holds.
      seen.Error = dlg->lblSendError->isHidden() ? QString() : dlg->lblSendError->text();
      seen.LogKept = TDebugHelper::GetLogText().find("the line to be reported") != std::string::npos;
      WriteAppConfig("ServiceUrl", FServer.Url("/record"));
      dlg->OKBtn->click();
      seen.ErrorHiddenAfterSuccess = dlg->lblSendError->isHidden();
    });
    TExceptionReportDlg::ShowReport("Table 'orders' is full");
    EXPECT_TRUE(seen.OpenAfterFailure);
    EXPECT_TRUE(seen.Error.startsWith(QString::fromStdString(f.Shown))) << seen.Error.toStdString();
    // Something must follow the common start, so a message without a reason does not pass.
    EXPECT_GT(seen.Error.size(), QString("The report could not be sent: ").size());
    EXPECT_TRUE(seen.LogKept);
    EXPECT_TRUE(seen.ErrorHiddenAfterSuccess);
    EXPECT_NE(Request().find("the%20line%20to%20be%20reported"), std::string::npos);
    EXPECT_EQ(TDebugHelper::GetLogText().find("the line to be reported"), std::string::npos) << "cleared once sent";
    EXPECT_EQ(FAsk.Texts().last(), "Thanks for your report.");
  }
  // Two rounds give two thanks, so neither failed attempt added a message of its own.
  EXPECT_EQ(FAsk.Texts().size(), 2);
}

TEST(LoadOptionDlg, WritesBothImportSettingsAtOnce) {
  TUserFolderScope user;
  // The import settings are static and outlive this test, so the old values are kept here and put
  // back at the end.
  const std::string oldType = TDBImportSettings::DefaultFieldType();
  const char oldSep = TDBImportSettings::DecimalSeparator();
  TDBImportSettings::SetDefaultFieldType("text");
  TDBImportSettings::SetDecimalSeparator('.');
  {
    TLoadOptionDlg dlg;
    ASSERT_EQ(dlg.cbbDefaultFieldType->count(), 2);
    EXPECT_EQ(dlg.cbbDefaultFieldType->itemText(0), "varchar(255)");
    EXPECT_EQ(dlg.cbbDefaultFieldType->currentText(), "text");
    EXPECT_EQ(dlg.cbbDecimalSeparator->currentText(), ".");
    // Only the separator is edited, yet OK has to write the untouched field type to the file as
    // well.
    dlg.cbbDecimalSeparator->setEditText(",");
    dlg.btnOKBtn->click();
    const std::string ini = ReadWholeFile(TDBImportSettings::FileName());
    EXPECT_NE(ini.find("DecimalSeparator=,"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DefaultFieldType=text"), std::string::npos) << ini;
    EXPECT_EQ(TDBImportSettings::DecimalSeparator(), ',');
  }
  {
    // "int" is set directly, past the dialog, to show that a stored type outside the two choices
    // selects nothing.
    TDBImportSettings::SetDefaultFieldType("int");
    TLoadOptionDlg dlg;
    EXPECT_EQ(dlg.cbbDefaultFieldType->currentIndex(), -1) << "not one of the choices";
    dlg.cbbDecimalSeparator->setEditText("");
    dlg.btnOKBtn->click();
    // The comma is the one saved by the first dialog.
    EXPECT_EQ(TDBImportSettings::DecimalSeparator(), ',') << "an empty separator keeps the old one";
  }
  TDBImportSettings::SetDefaultFieldType(oldType);
  TDBImportSettings::SetDecimalSeparator(oldSep);
}

TEST(DBInfoDlg, EmptyWhileNotConnected) {
  // The factory is declared before the slots that will point to it, so it is destroyed after them.
  TDBObjectFactory dest("MySQL");
  TScopedAppSlots appSlots;
  appSlots->DestDBObjectFactory = &dest;
  TDBInfoDlg dlg;
  dlg.FormShow();
  EXPECT_EQ(dlg.memInfo->toPlainText(), "");
}

TEST(DBInfoDlg, ShowsTheConnectedTarget) {
  REQUIRE_TEST_DB();
  TDBObjectFactory dest("MySQL");
  TScopedAppSlots appSlots;
  appSlots->DestDBObjectFactory = &dest;
  // This is the factory's own connection, so connecting it here is what the dialog sees through
  // the slots.
  TUniConnection& c = *dest.GetConnection();
  c.SetServer(TTestDb::Host());
  c.SetPort(TTestDb::Port());
  c.SetUsername(TTestDb::User());
  c.SetPassword(TTestDb::Password());
  c.Connect();
  TDBInfoDlg dlg;
  dlg.FormShow();
  // The expected version is asked from the connection, so the test does not depend on a particular
  // server version.
  EXPECT_EQ(dlg.memInfo->toPlainText().toStdString(),
            "[Target DB]\nDB Type: MySQL\nVersion: " + c.ServerVersion() + "\n");
  EXPECT_EQ(dlg.windowTitle(), "Database Information");
}
