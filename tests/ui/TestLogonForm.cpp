// The MySQL logon dialog against the throwaway MariaDB and sshd.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "TestFileLock.h"
#include "TestMariaDb.h"
#include "TestSupport.h"
#include "UAppSlots.h"
#include "UDBLogon.h"
#include "UMysqlLogonForm.h"
#include "UScriptedInteraction.h"
#include "USSHConnection.h"
#include "UserFolder.h"

namespace {

// Fixture for the logon dialog: the form works on the tunnel, logon options and connection of one
// TDBLogon, so a test acts on the form and checks the result on FLogon. Messages go to the
// scripted user, and settings to the user folder scope.
class LogonForm : public testing::Test {
protected:
  void SetUp() override {
    FForm.SetTunnel(&FLogon.Tunnel());
    FForm.SetLogonOption(FLogon.GetLogonOption());
    FForm.SetConnection(&FLogon.Connection());
    // Mode 1 is the interactive logon, with a "Connect" button and the "Not Connected." status;
    // the test of the modes starts from here.
    FForm.SetMode(1);
  }
  // A second dialog on the same logon, as the next interactive logon opens it.
  void Reopen(TMysqlLogonForm& form) {
    // The new form shares no widgets with the first one, so what it shows must come from what the
    // logon has remembered.
    form.SetTunnel(&FLogon.Tunnel());
    form.SetLogonOption(FLogon.GetLogonOption());
    form.SetConnection(&FLogon.Connection());
    form.SetMode(1);
  }
  // Fills in the server page only; the database field is left alone, so each test decides whether
  // one is named.
  void EnterServer(TMysqlLogonForm& f, const std::string& password) {
    f.edServer->setText(QString::fromStdString(TTestDb::Host()));
    f.edPort->setText(QString::number(TTestDb::Port()));
    f.edUsername->setText(QString::fromStdString(TTestDb::User()));
    f.edPassword->setText(QString::fromStdString(password));
  }

  // The order matters: the user folder scope comes first and outlives all the others, and the
  // logon is declared before the form, which keeps pointers to its parts.
  TUserFolderScope FUser;
  TScriptedInteraction FAsk;
  TInteractionScope FAskScope{FAsk};
  TDBLogon FLogon{"MySQL"};
  TMysqlLogonForm FForm;
};

}  // namespace

TEST_F(LogonForm, FirstStartShowsTheDefaults) {
  EXPECT_EQ(FForm.windowTitle(), "Logon - Tabulon");
  EXPECT_EQ(FForm.edUsername->text(), "root");
  EXPECT_EQ(FForm.edPassword->text(), "");
  EXPECT_EQ(FForm.edServer->text(), "localhost");
  EXPECT_EQ(FForm.edPort->text(), "3306");
  EXPECT_EQ(FForm.cbbDatabase->currentText(), "");
  EXPECT_TRUE(FForm.chkUseUnicode->isChecked());
  EXPECT_EQ(FForm.cbbRecentDatabases->count(), 0);
  EXPECT_FALSE(FForm.chkUseSSH->isChecked());
  // The SSH fields are disabled until the box is ticked. The casts give the list one element type,
  // since the widgets are of different classes.
  for (QWidget* w : {(QWidget*)FForm.edSSHHost, (QWidget*)FForm.seSSHPort, (QWidget*)FForm.edSSHUserName,
                     (QWidget*)FForm.edSSHPassword, (QWidget*)FForm.chkSSHSavePassword})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_EQ(FForm.seSSHPort->value(), 22);
  EXPECT_EQ(FForm.lblConnect->text(), "Not Connected.");
  EXPECT_EQ(FForm.btnConnect->text(), "Connect");
  EXPECT_EQ(FForm.HelpPage(), "https://www.tabulon.example/database/mysql_logon.html");
  FForm.chkUseSSH->setChecked(true);
  EXPECT_TRUE(FForm.edSSHHost->isEnabled());
  EXPECT_TRUE(FForm.chkSSHSavePassword->isEnabled());
}

TEST_F(LogonForm, ModesSetTheStatusTextsAndButtons) {
  FForm.SetMode(0);
  EXPECT_EQ(FForm.btnConnect->text(), "Test Connection");
  EXPECT_EQ(FForm.lblConnect->text(), "");
  // This mode hides the controls. isHidden reports that even though the form itself is never
  // shown.
  FForm.SetMode(3);
  EXPECT_TRUE(FForm.btnConnect->isHidden());
  EXPECT_TRUE(FForm.btnHelp->isHidden());
  EXPECT_TRUE(FForm.lblConnect->isHidden());
}

TEST_F(LogonForm, MissingSshFieldsAreAskedForOnTheSshPage) {
  FForm.chkUseSSH->setChecked(true);
  // Blanks alone count as no host. Each attempt stops at the first missing field, so the three
  // attempts ask for host, user name and password in turn.
  FForm.edSSHHost->setText("  ");
  FForm.Connect();
  FForm.edSSHHost->setText("ssh.invalid");
  FForm.Connect();
  FForm.edSSHUserName->setText("ann");
  // The button takes the same path as Connect(), and the password is still missing, so the invalid
  // host is never contacted.
  FForm.btnConnect->click();
  EXPECT_EQ(FAsk.Texts(), QStringList({"Please input SSH Host Address.", "Please input SSH Username.",
                                       "Please input SSH Password."}));
  EXPECT_EQ(FForm.pgc1->currentWidget(), FForm.tsSSH);
  EXPECT_FALSE(FLogon.IsConnected());
  EXPECT_EQ(FForm.lblConnect->text(), "Not Connected.") << "nothing was tried";
}

TEST_F(LogonForm, FailedConnectShowsCannotConnectAndStaysOpen) {
  REQUIRE_TEST_DB();
  // Putting text before the real password makes it wrong whatever the real one is, even an empty
  // one.
  EnterServer(FForm, "not the password " + TTestDb::Password());
  // Called directly, Connect lets the server's error out as an exception, which ErrorOf turns into
  // text.
  const std::string err = ErrorOf([&] { FForm.Connect(); });
  EXPECT_NE(err.find("Access denied"), std::string::npos) << err;
  EXPECT_EQ(FForm.lblConnect->text(), "Cannot Connect.");
  EXPECT_NE(FForm.lblConnect->styleSheet().indexOf("red"), -1);
  // The wait cursor must be taken back on the error path too.
  EXPECT_NE(FForm.cursor().shape(), Qt::WaitCursor);
  // Through the button the error goes to the application's handler and the
  // dialog stays open for another try.
  FForm.btnConnect->click();
  EXPECT_NE(FForm.result(), QDialog::Accepted);
  EXPECT_FALSE(FLogon.IsConnected());
  EXPECT_EQ(FForm.cbbRecentDatabases->count(), 0) << "a failed logon is not remembered";
}

TEST_F(LogonForm, GoodLogonPicksAUserDatabaseAndIsRememberedFirst) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  // Guarantees at least one database that is not a system one, so the form has something to pick.
  const std::string scratch = db.CreateScratchDatabase("logon");
  // A password with blanks around it is sent as typed.
  db.Exec("CREATE USER IF NOT EXISTS 'tab_blank'@'%' IDENTIFIED BY ' pw '");
  db.Exec("GRANT ALL ON *.* TO 'tab_blank'@'%'");
  // The account's password really has a blank on each side, so trimming it would make the logon
  // fail. The blanks around the user name, entered next, must be removed.
  EnterServer(FForm, " pw ");
  FForm.edUsername->setText(" tab_blank ");
  FForm.btnConnect->click();
  ASSERT_TRUE(FLogon.IsConnected());
  EXPECT_EQ(FForm.result(), QDialog::Accepted);
  EXPECT_EQ(FForm.lblConnect->text(), "Connected.");
  // No database was entered, so the form picks one after connecting. It must skip the system
  // databases and make its choice the connection's current one.
  const QString picked = FForm.cbbDatabase->currentText();
  EXPECT_FALSE(picked.isEmpty());
  for (const char* system : {"information_schema", "performance_schema", "mysql"}) EXPECT_NE(picked, system);
  EXPECT_EQ(FLogon.Connection().Database(), picked.toStdString());

  // Recent logons are captioned user@host:port:database, with the trimmed user name and the picked
  // database.
  const std::string caption =
      "tab_blank@" + TTestDb::Host() + ":" + std::to_string(TTestDb::Port()) + ":" + picked.toStdString();
  TMysqlLogonForm next;
  Reopen(next);
  ASSERT_GE(next.cbbRecentDatabases->count(), 1);
  // Entry 0 is the latest logon, and its values are already filled into the fields of the new
  // form.
  EXPECT_EQ(next.cbbRecentDatabases->itemText(0).toStdString(), caption);
  EXPECT_EQ(next.edUsername->text(), "tab_blank");
  EXPECT_EQ(next.cbbDatabase->currentText(), picked);
  EXPECT_EQ(next.edPort->text(), QString::number(TTestDb::Port()));
  db.Exec("DROP USER 'tab_blank'@'%'");
  db.Exec("DROP DATABASE " + scratch);
}

TEST_F(LogonForm, DatabaseListComesFromTheServerAndTheConnectionIsClosedAgain) {
  REQUIRE_TEST_DB();
  TTestMariaDb db;
  const std::string scratch = db.CreateScratchDatabase("list");
  EnterServer(FForm, TTestDb::Password());
  // The edit field already holds a name; opening the list must work with it and offer the other
  // databases as well.
  FForm.cbbDatabase->setEditText(QString::fromStdString(scratch));
  // The handler behind the opening of the list: it connects with the entered values, reads the
  // names and disconnects.
  FForm.cbbDatabaseDropDown();
  EXPECT_FALSE(FLogon.IsConnected()) << "the user still has to press Connect";
  EXPECT_NE(FForm.cbbDatabase->findText(QString::fromStdString(scratch)), -1);
  EXPECT_NE(FForm.cbbDatabase->findText("mysql"), -1);
  EXPECT_GE(FForm.cbbDatabase->count(), 3);
  db.Exec("DROP DATABASE " + scratch);
}

namespace {
// Adds what a logon through the tunnel needs: the SSH server, a lock for it and a host key
// question that is answered without a user.
class LogonFormSsh : public LogonForm {
protected:
  // The requirements are checked before the lock is taken. The lock named "sshd-tests" makes tests
  // that use the server take turns. The base SetUp is called by hand, because this override
  // replaces it.
  void SetUp() override {
    REQUIRE_TEST_SSHD();
    REQUIRE_TEST_DB();
    FLock = std::make_unique<TTestFileLock>("sshd-tests");
    LogonForm::SetUp();
    // Without an answer to the question about the unknown host key, the tunnel could not be
    // opened.
    FSlots->SSHConfirm = [](const std::string&) { return true; };
  }
  // Logs off while the lock is still held; the lock is released later, when the members are
  // destroyed.
  void TearDown() override { FLogon.Logoff(); }
  std::unique_ptr<TTestFileLock> FLock;
  TScopedAppSlots FSlots;
};
}  // namespace

TEST_F(LogonFormSsh, LogonThroughTheTunnelIsRememberedWithItsSshPage) {
  // The database is reached from the SSH server at the given host and port.
  EnterServer(FForm, TTestDb::Password());
  // This address is resolved at the far end of the tunnel, so it means the SSH server's own
  // machine.
  FForm.edServer->setText("127.0.0.1");
  FForm.cbbDatabase->setEditText("mysql");
  FForm.pgc1->setCurrentWidget(FForm.tsSSH);
  FForm.chkUseSSH->setChecked(true);
  FForm.edSSHHost->setText(QString::fromStdString(TTestSsh::Host()));
  FForm.seSSHPort->setValue(TTestSsh::Port());
  FForm.edSSHUserName->setText(QString::fromStdString(TTestSsh::User()));
  FForm.edSSHPassword->setText(QString::fromStdString(TTestSsh::Password()));
  FForm.chkSSHSavePassword->setChecked(true);
  FForm.btnConnect->click();
  ASSERT_TRUE(FLogon.IsConnected());
  EXPECT_TRUE(FLogon.Tunnel().IsConnected());
  EXPECT_EQ(FLogon.Connection().Server(), "127.0.0.1");
  // The connection really talks to the tunnel's local port, so its port differs from the one
  // entered in the form.
  EXPECT_EQ(FLogon.Connection().Port(), FLogon.Tunnel().LocalPort());
  EXPECT_EQ(FForm.result(), QDialog::Accepted);
  FLogon.Logoff();

  TMysqlLogonForm next;
  Reopen(next);
  ASSERT_GE(next.cbbRecentDatabases->count(), 1);
  // The caption of a tunnelled logon starts with "SSH" and joins the database user with the SSH
  // host, followed by the database port and name.
  EXPECT_EQ(next.cbbRecentDatabases->itemText(0).toStdString(),
            "SSH " + TTestDb::User() + "@" + TTestSsh::Host() + ":" + std::to_string(TTestDb::Port()) + ":mysql");
  EXPECT_TRUE(next.chkUseSSH->isChecked());
  EXPECT_TRUE(next.edSSHHost->isEnabled());
  EXPECT_EQ(next.seSSHPort->value(), TTestSsh::Port());
  EXPECT_EQ(next.edSSHUserName->text().toStdString(), TTestSsh::User());
  // The SSH password comes back because the box for saving it was ticked before connecting.
  EXPECT_EQ(next.edSSHPassword->text().toStdString(), TTestSsh::Password());
  EXPECT_EQ(next.edPort->text(), QString::number(TTestDb::Port())) << "the database port, not the tunnel's";
}
