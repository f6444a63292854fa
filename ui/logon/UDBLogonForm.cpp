/*
 * Runs a logon from the dialog's controls to an open connection, leaving the controls themselves
 * to the derived form. Connect validates, then ApplyAndConnect moves the settings from the
 * controls into the option, from there to connection and tunnel, and calls ConnectDatabase; the
 * status label follows each stage. The tunnel and the option have to be set before SetConnection,
 * because InitControls may already load a recent logon through them. SetMode needs the named
 * controls to exist.
 */
#include "UDBLogonForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "UDBGlobalStore.h"
#include "UDBLogonOption.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULog.h"
#include "UProductInfo.h"
#include "USSHConnection.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UUniConnection.h"

TDBLogonForm::TDBLogonForm(QWidget* parent) : QDialog(parent) {}

TDBLogonForm::~TDBLogonForm() = default;

void TDBLogonForm::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  InitControls();
}

void TDBLogonForm::SetMode(int mode) {
  FLblConnect = TDBGlobalStore::FindOrFail<QLabel>(this, "lblConnect");
  FBtnConnect = TDBGlobalStore::FindOrFail<QPushButton>(this, "btnConnect");
  FBtnHelp = TDBGlobalStore::FindOrFail<QPushButton>(this, "btnHelp");
  // SetMode may run again on the same form; a second connect would make one click run the handler
  // twice.
  if (!FControlsBound) {
    connect(FBtnConnect, &QPushButton::clicked, this, Guarded(this, &TDBLogonForm::ConnectClick));
    connect(FBtnHelp, &QPushButton::clicked, this,
            Guarded([this] { TInteraction::Current().OpenUrl(QString::fromStdString(HelpPage())); }));
    FControlsBound = true;
  }
  // Only a change into mode 0 widens the button, so repeating that mode doesn't set the width
  // again.
  const bool widen = mode == 0 && FMode != 0;
  FMode = mode;
  if (widen) FBtnConnect->setMinimumWidth(FBtnConnect->sizeHint().width() + 16);
  if (mode == 1) setWindowTitle(QString("Logon - ") + TProductInfo::Name);
  const bool connectControls = mode != 3;
  FBtnConnect->setVisible(connectControls);
  FBtnHelp->setVisible(connectControls);
  FLblConnect->setVisible(connectControls);
  // Follows the assignment of FMode, which decides whether an idle label is blank or says "Not
  // Connected."
  ShowStatus(NotConnected);
  FBtnConnect->setText(mode == 0 ? "Test Connection" : "Connect");
}

bool TDBLogonForm::IsShowing() const { return isVisible(); }

void TDBLogonForm::BringToFront() {
  raise();
  activateWindow();
}

void TDBLogonForm::ShowModal() { exec(); }

std::string TDBLogonForm::HelpPage() const {
  std::string provider = LowerCase(FConnection ? FConnection->ProviderName() : std::string());
  // The help page uses a short name here: "SQL Server" becomes "mssql" and leads to
  // "database/mssql_logon.html".
  if (provider == "sql server") provider = "mssql";
  return std::string(TProductInfo::HomePage) + "database/" + provider + "_logon.html";
}

void TDBLogonForm::ShowStatus(TStatus status) {
  FStatus = status;
  if (!FLblConnect) return;
  QString text;
  QString colour;
  switch (status) {
    case NotConnected:
      text = FMode == 0 ? QString() : QString("Not Connected.");
      break;
    case Connecting:
      text = "Connecting ...";
      break;
    case Connected:
      text = FMode == 0 ? "Successful!" : "Connected.";
      colour = "green";
      break;
    case Failed:
      text = "Cannot Connect.";
      colour = "red";
      break;
  }
  FLblConnect->setText(text);
  FLblConnect->setStyleSheet(colour.isEmpty() ? QString() : "color: " + colour + ";");
}

void TDBLogonForm::Connect() {
  if (!ValidateInput()) return;
  BeforeConnect();
  ShowStatus(Connecting);
  // Connecting runs in this thread and holds up the event loop, so the label is painted at once;
  // otherwise "Connecting ..." might not be seen.
  if (FLblConnect) FLblConnect->repaint();
  setCursor(Qt::WaitCursor);
  // The destructor resets the cursor on every way out, including the throw below.
  struct TRestoreCursor {
    QWidget* Form;
    ~TRestoreCursor() { Form->unsetCursor(); }
  } restore{this};
  OnConnecting();
  try {
    ApplyAndConnect();
    ShowStatus(Connected);
  } catch (const Exception& e) {
    ShowStatus(Failed);
    throw Exception(e.Message() + GetConnectErrorHint());
  }
}

void TDBLogonForm::ConnectClick() {
  Connect();
  // Connect also returns normally when the input is refused, so the connection itself is asked
  // before the dialog closes.
  if (FMode == 1 && FConnection && FConnection->Connected()) accept();
}

void TDBLogonForm::ApplyAndConnect() {
  if (!FConnection || !FTunnel || !FLogonOption) throw Exception("The logon dialog has no connection.");
  SaveToLogonOption(*FLogonOption);
  FLogonOption->AssignToConnections(*FConnection, *FTunnel);
  ConnectDatabase();
  if (FConnection->Connected()) {
    // The caption is taken after connecting, since an override of ConnectDatabase may have chosen
    // the database only then.
    const std::string caption = FLogonOption->GetCaption(*FConnection);
    FLogonOption->SaveRecent(caption);
    TLog::GetLogger()->Debug(FLogonOption->Describe());
  }
}

void TDBLogonForm::ConnectDatabase() {
  if (FLogonOption->UseSSH) {
    // The tunnel must take the server's port before SetPort overwrites it: 3306 becomes the
    // tunnel's destination, then the connection gets the local port on 127.0.0.1.
    FTunnel->SetDestPort(FConnection->Port());
    FTunnel->Connect();
    FConnection->SetServer("127.0.0.1");
    FConnection->SetPort(FTunnel->LocalPort());
  }
  FConnection->Connect();
}

bool TDBLogonForm::ConnectWithoutDatabase() {
  if (!ValidateInput()) return false;
  if (!FConnection || !FTunnel || !FLogonOption) throw Exception("The logon dialog has no connection.");
  SaveToLogonOption(*FLogonOption);
  FLogonOption->AssignToConnections(*FConnection, *FTunnel);
  // Cleared after the settings are applied, so that they can't put a database back.
  FConnection->SetDatabase("");
  ConnectDatabase();
  return true;
}

bool TDBLogonForm::FillRecentLogons() {
  FCbbRecent = TDBGlobalStore::FindOrFail<QComboBox>(this, "cbbRecentDatabases");
  if (!FRecentBound) {
    connect(FCbbRecent, &QComboBox::currentIndexChanged, this, Guarded(this, &TDBLogonForm::RecentChanged));
    FRecentBound = true;
  }
  // Both sides have a database only in products that copy between
  // databases; then each side keeps its own list.
  std::string prefix;
  if (TDBGlobalStore::HasDistinctPair()) prefix = "Dest";
  FLogonOption->CreateRecentList(prefix);
  TStringList names;
  FLogonOption->GetRecentNames(names);
  // clear and the first addItem change the current index and would call RecentChanged; the flag
  // holds it off while the list is rebuilt.
  FFilling = true;
  FCbbRecent->clear();
  for (int i = 0; i < names.Count(); ++i) FCbbRecent->addItem(QString::fromStdString(names[i]));
  FFilling = false;
  if (names.Count() == 0) return false;
  FFilling = true;
  FCbbRecent->setCurrentIndex(0);
  FFilling = false;
  // Loaded explicitly, because the selection above was made with RecentChanged held off.
  FLogonOption->LoadRecent(names[0]);
  LoadFromLogonOption(*FLogonOption);
  return true;
}

void TDBLogonForm::RecentChanged(int index) {
  // An index below 0 means that nothing is selected, as after clearing the list.
  if (FFilling || index < 0 || !FLogonOption) return;
  FLogonOption->LoadRecent(FCbbRecent->itemText(index).toStdString());
  LoadFromLogonOption(*FLogonOption);
}
