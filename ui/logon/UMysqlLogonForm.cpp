/*
 * Builds the MySQL dialog in code and moves values between its controls and a TMysqlDBLogonOption.
 * The base form drives it: InitControls fills the fields, ValidateInput checks the tunnel page,
 * SaveToLogonOption collects the entries, and ConnectDatabase adds the choice of a database when
 * none was given. Opening the database list makes a short connection of its own to read the names.
 * The base form finds the shared controls by object name, so those names are part of the contract.
 */
#include "UMysqlLogonForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "UDBGlobalStore.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "UMysqlDBDictionary.h"
#include "UMysqlDBLogonOption.h"
#include "USSHConnection.h"
#include "UStringList.h"
#include "USysUtils.h"
#include "UUniConnection.h"

namespace {

// A combo box that reports the opening of its list first.
class TDropDownCombo : public QComboBox {
public:
  using QComboBox::QComboBox;
  std::function<void()> OnDropDown;
  void showPopup() override {
    // Runs before the popup is shown, so the handler can still fill or resize the list the user is
    // about to see.
    if (OnDropDown) GuardedCall(OnDropDown);
    QComboBox::showPopup();
  }
};

QLabel* NamedLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

std::string TrimmedText(const QLineEdit* edit) { return Trim(edit->text().toStdString()); }

}  // namespace

// Builds both pages and the bottom row. "cbbRecentDatabases", "lblConnect", "btnConnect" and
// "btnHelp" are looked up by the base form, which raises when a name isn't found. The two
// connection buttons get no click handler here, as SetMode binds them.
TMysqlLogonForm::TMysqlLogonForm(QWidget* parent) : TDBLogonForm(parent) {
  setObjectName("MysqlLogonForm");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setMinimumSize(394, 373);

  auto* top = new QVBoxLayout(this);
  top->addWidget(NamedLabel("Label2", "Recent Databases", this));
  // The local variable keeps the derived type, because OnDropDown can't be reached through the
  // QComboBox member.
  auto* recent = new TDropDownCombo(this);
  cbbRecentDatabases = Named<QComboBox>(recent, "cbbRecentDatabases");
  recent->OnDropDown = [this] { TDBGlobalStore::FitComboDropDown(cbbRecentDatabases); };
  top->addWidget(cbbRecentDatabases);

  pgc1 = Named(new QTabWidget(this), "pgc1");
  tsMysql = Named(new QWidget, "tsMysql");
  tsSSH = Named(new QWidget, "tsSSH");
  pgc1->addTab(tsMysql, "MySQL");
  pgc1->addTab(tsSSH, "SSH");
  top->addWidget(pgc1, 1);

  auto* pnMysql = Named(new QWidget(tsMysql), "pnMysql");
  (new QVBoxLayout(tsMysql))->addWidget(pnMysql);
  auto* mysql = new QFormLayout(pnMysql);
  edServer = Named(new QLineEdit("localhost", pnMysql), "edServer");
  mysql->addRow(NamedLabel("lbServer", "MySQL Host Address", pnMysql), edServer);
  edPort = Named(new QLineEdit("3306", pnMysql), "edPort");
  // The port stays text all the way to the option, so the validator lets in digits only; an empty
  // field passes too.
  edPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edPort));
  mysql->addRow(NamedLabel("lbPort", "Port", pnMysql), edPort);
  edUsername = Named(new QLineEdit(pnMysql), "edUsername");
  mysql->addRow(NamedLabel("lbUsername", "Username", pnMysql), edUsername);
  edPassword = Named(new QLineEdit(pnMysql), "edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  mysql->addRow(NamedLabel("lbPassword", "Password", pnMysql), edPassword);
  chkSavePassword = Named(new QCheckBox("Save Password", pnMysql), "chkSavePassword");
  mysql->addRow(QString(), chkSavePassword);
  auto* database = new TDropDownCombo(pnMysql);
  cbbDatabase = Named<QComboBox>(database, "cbbDatabase");
  // Editable, so a database can be typed without first asking the server for its list.
  cbbDatabase->setEditable(true);
  database->OnDropDown = [this] { cbbDatabaseDropDown(); };
  mysql->addRow(NamedLabel("lbDatabase", "Database", pnMysql), cbbDatabase);
  chkUseUnicode = Named(new QCheckBox("Use Unicode", pnMysql), "chkUseUnicode");
  chkUseUnicode->setChecked(true);
  mysql->addRow(QString(), chkUseUnicode);

  auto* pnSSH = Named(new QWidget(tsSSH), "pnSSH");
  (new QVBoxLayout(tsSSH))->addWidget(pnSSH);
  auto* ssh = new QFormLayout(pnSSH);
  chkUseSSH = Named(new QCheckBox("Use SSH Tunneling", pnSSH), "chkUseSSH");
  ssh->addRow(chkUseSSH);
  edSSHHost = Named(new QLineEdit(pnSSH), "edSSHHost");
  ssh->addRow(NamedLabel("Label4", "SSH Host Address", pnSSH), edSSHHost);
  seSSHPort = Named(new QSpinBox(pnSSH), "seSSHPort");
  seSSHPort->setRange(0, 65535);
  seSSHPort->setValue(22);
  ssh->addRow(NamedLabel("Label5", "SSH Port", pnSSH), seSSHPort);
  edSSHUserName = Named(new QLineEdit(pnSSH), "edSSHUserName");
  ssh->addRow(NamedLabel("Label6", "User name", pnSSH), edSSHUserName);
  edSSHPassword = Named(new QLineEdit(pnSSH), "edSSHPassword");
  edSSHPassword->setEchoMode(QLineEdit::Password);
  ssh->addRow(NamedLabel("Label1", "Password", pnSSH), edSSHPassword);
  chkSSHSavePassword = Named(new QCheckBox("Save Password", pnSSH), "chkSSHSavePassword");
  ssh->addRow(QString(), chkSSHSavePassword);
  connect(chkUseSSH, &QCheckBox::toggled, this, Guarded([this] { chkUseSSHChange(); }));
  // The box starts unchecked and toggled fires only on a change, so the first disabling of the
  // fields needs this direct call.
  chkUseSSHChange();

  auto* bottom = new QHBoxLayout;
  lblConnect = NamedLabel("lblConnect", "Not Connected", this);
  bottom->addWidget(lblConnect, 1);
  btnConnect = Named(new QPushButton("Connect", this), "btnConnect");
  btnConnect->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  btnConnect->setDefault(true);
  bottom->addWidget(btnConnect);
  btnHelp = Named(new QPushButton("Help", this), "btnHelp");
  btnHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  bottom->addWidget(btnHelp);
  top->addLayout(bottom);
}

// Only enables or disables the tunnel fields; their contents stay, and SaveToLogonOption stores
// them even when the tunnel is off.
void TMysqlLogonForm::chkUseSSHChange() {
  const bool on = chkUseSSH->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(edSSHHost), static_cast<QWidget*>(seSSHPort),
                     static_cast<QWidget*>(edSSHUserName), static_cast<QWidget*>(edSSHPassword),
                     static_cast<QWidget*>(chkSSHSavePassword)})
    w->setEnabled(on);
}

void TMysqlLogonForm::InitControls() {
  // With a recent logon the controls have just been loaded from it, and the defaults below would
  // overwrite them.
  if (FillRecentLogons()) return;
  edUsername->setText("root");
  edPassword->clear();
  edServer->setText("localhost");
  cbbDatabase->setEditText(QString());
  edPort->setText("3306");
  chkUseUnicode->setChecked(true);
}

bool TMysqlLogonForm::RequireSSHField(QLineEdit* edit, const char* message) {
  // A host of blanks counts as empty, since saving trims it to nothing. The password is tested
  // untrimmed: a single blank is enough.
  const bool empty = edit == edSSHHost ? TrimmedText(edit).empty() : edit->text().isEmpty();
  if (!empty) return true;
  TInteraction::Current().ShowMessage(message);
  // The page has to come to the front before the focus is set, as a field on a hidden page can't
  // take it.
  pgc1->setCurrentWidget(tsSSH);
  TDBGlobalStore::FocusIfPossible(edit);
  return false;
}

bool TMysqlLogonForm::ValidateInput() {
  if (!chkUseSSH->isChecked()) return true;
  // The chain stops at the first empty field, so one attempt shows one message: with host and
  // password both missing, only the host is asked for.
  return RequireSSHField(edSSHHost, "Please input SSH Host Address.") &&
         RequireSSHField(edSSHUserName, "Please input SSH Username.") &&
         RequireSSHField(edSSHPassword, "Please input SSH Password.");
}

void TMysqlLogonForm::LoadFromLogonOption(TDBLogonOption& option) {
  // The reference cast throws std::bad_cast if the option belongs to another kind, before a
  // control is changed.
  auto& o = dynamic_cast<TMysqlDBLogonOption&>(option);
  edUsername->setText(QString::fromStdString(o.Username));
  edPassword->setText(QString::fromStdString(o.Password));
  chkSavePassword->setChecked(o.SavePassword);
  edServer->setText(QString::fromStdString(o.Server));
  cbbDatabase->setEditText(QString::fromStdString(o.Database));
  edPort->setText(QString::fromStdString(o.Port));
  chkUseUnicode->setChecked(StrToBoolDef(o.UseUnicode, false));
  chkUseSSH->setChecked(o.UseSSH);
  const TSSHConnectionOption& s = o.SSHOption();
  edSSHHost->setText(QString::fromStdString(s.SSHHost));
  seSSHPort->setValue(s.SSHPort);
  edSSHUserName->setText(QString::fromStdString(s.SSHUserName));
  edSSHPassword->setText(QString::fromStdString(s.SSHPassword));
  chkSSHSavePassword->setChecked(s.SSHSavePassword);
  // setChecked sends no signal when the state stays the same, so the fields are brought in line
  // explicitly.
  chkUseSSHChange();
}

// Passwords go as typed: a blank is a character of a password.
void TMysqlLogonForm::SaveToLogonOption(TDBLogonOption& option) {
  auto& o = dynamic_cast<TMysqlDBLogonOption&>(option);
  o.Username = TrimmedText(edUsername);
  o.Password = edPassword->text().toStdString();
  // The password was just copied from the field as plain text, so a flag left from a loaded logon
  // would misdescribe it. The tunnel password below is treated the same way.
  o.PasswordEncrypted = false;
  o.SavePassword = chkSavePassword->isChecked();
  o.Server = TrimmedText(edServer);
  o.Database = Trim(cbbDatabase->currentText().toStdString());
  o.Port = edPort->text().toStdString();
  o.UseUnicode = chkUseUnicode->isChecked() ? "True" : "False";
  o.UseSSH = chkUseSSH->isChecked();
  // A reference into the option: the assignments below change its tunnel settings directly.
  TSSHConnectionOption& s = o.SSHOption();
  s.SSHHost = TrimmedText(edSSHHost);
  s.SSHPort = seSSHPort->value();
  s.SSHUserName = TrimmedText(edSSHUserName);
  s.SSHPassword = edSSHPassword->text().toStdString();
  s.SSHPasswordEncrypted = false;
  s.SSHSavePassword = chkSSHSavePassword->isChecked();
}

// Needs an open connection. Names are appended, so the caller passes an empty list.
void TMysqlLogonForm::GetDatabaseList(QStringList& names) {
  TMysqlDBDictionary dictionary;
  dictionary.SetConnection(Connection());
  std::unique_ptr<TStringList> schemas = dictionary.GetSchemas();
  for (int i = 0; i < schemas->Count(); ++i) names << QString::fromStdString((*schemas)[i]);
}

// Extends the base connect, tunnel included, by picking a database when the connection was opened
// without one. ConnectWithoutDatabase comes through here too, since the method is virtual.
void TMysqlLogonForm::ConnectDatabase() {
  TDBLogonForm::ConnectDatabase();
  TUniConnection* connection = Connection();
  if (!connection->Connected() || !connection->Database().empty()) return;
  QStringList names;
  GetDatabaseList(names);
  if (names.isEmpty()) return;
  // The first name is the fallback, and the loop prefers the first that isn't one of the three
  // system schemas: "information_schema", "mysql", "shop" gives "shop", while a list of system
  // schemas alone gives its first entry.
  QString chosen = names.first();
  for (const QString& name : names) {
    if (name != "information_schema" && name != "performance_schema" && name != "mysql") {
      chosen = name;
      break;
    }
  }
  connection->SetDatabase(chosen.toStdString());
  cbbDatabase->setEditText(chosen);
  // The recent entry saved next names this database: choosing it again
  // must open the same one.
  if (auto* option = dynamic_cast<TMysqlDBLogonOption*>(LogonOption())) option->Database = chosen.toStdString();
}

void TMysqlLogonForm::cbbDatabaseDropDown() {
  // The server is asked on the first opening and after the text has changed; opening the list
  // again with the same text reuses the items.
  if (!FDatabaseListFilled || cbbDatabase->currentText() != FLastDatabaseText) {
    // Leaving here keeps FDatabaseListFilled as it was, so after refused input the next opening
    // tries again.
    if (!ConnectWithoutDatabase()) return;
    QStringList names;
    GetDatabaseList(names);
    // Read before clear, which empties the edit field along with the items.
    const QString text = cbbDatabase->currentText();
    cbbDatabase->clear();
    cbbDatabase->addItems(names);
    // The names are already copied into the box, so the connection was needed only up to this
    // point.
    Connection()->Disconnect();
    if (!names.isEmpty()) {
      const int at = names.indexOf(text);
      // An exact match stays selected; with no match (indexOf gives -1) the first name is taken.
      cbbDatabase->setCurrentIndex(at >= 0 ? at : 0);
    }
  }
  // Remembers the text after the selection above, so that this method's own change doesn't count
  // as an edit at the next opening.
  FLastDatabaseText = cbbDatabase->currentText();
  FDatabaseListFilled = true;
}
