/*
 * Builds the update notice and fills its texts from what the update checker found. Both static
 * entry points run the checker first and read its result, then make a dialog on the stack, set its
 * title, call one of the three Show methods and run it modally. The constructor leaves the header,
 * notice and link empty, so a Show call has to come before exec.
 */
#include "UNotifyUpdateDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "UAppConfig.h"
#include "UAppSettings.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULinkLabel.h"
#include "UProductInfo.h"
#include "UUpdateChecker.h"

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("NotifyUpdateDlg");
  setStyleSheet("QDialog { background: #fffbf0; }");
  setMinimumWidth(420);
  auto* layout = new QVBoxLayout(this);
  QFont tahoma("Tahoma");
  lblHeader = new QLabel(this);
  lblHeader->setObjectName("lblHeader");
  lblHeader->setFont(tahoma);
  lblHeader->setStyleSheet("color: black; font-weight: bold;");
  lblHeader->setWordWrap(true);
  layout->addWidget(lblHeader);
  lblNotify = new QLabel(this);
  lblNotify->setObjectName("lblNotify");
  lblNotify->setFont(tahoma);
  lblNotify->setStyleSheet("color: black;");
  lblNotify->setWordWrap(true);
  layout->addWidget(lblNotify);
  lblLink = new TLinkLabel(QString(), this);
  lblLink->setObjectName("lblLink");
  // The label's text doubles as the address to open, so a Show method must put a complete address
  // there, not a caption.
  connect(lblLink, &TLinkLabel::Clicked, this, Guarded([this] { TInteraction::Current().OpenUrl(lblLink->text()); }));
  layout->addWidget(lblLink);
  auto* bottom = new QHBoxLayout;
  chkNotShow = new QCheckBox("Do not remind me again", this);
  chkNotShow->setObjectName("chkNotShow");
  chkNotShow->setChecked(TAppSettings::Current().NotNotifyUpdate);
  // setChecked does not emit clicked, so loading the stored value above writes nothing back. A
  // user's click is saved at once, whichever way the dialog is then closed.
  connect(chkNotShow, &QCheckBox::clicked, this,
          Guarded([this] { WriteAppConfigBool(AppConfigKeys::NotNotifyUpdate, chkNotShow->isChecked()); }));
  bottom->addWidget(chkNotShow, 1);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
}

void TNotifyUpdateDlg::ShowNewVersion(const std::string& latestVersion) {
  lblHeader->setText(QString("Updates are available for ") + TProductInfo::Name + ", version " +
                     QString::fromStdString(latestVersion));
  lblNotify->setText("Please download and install latest version from ");
  lblLink->setText(TProductInfo::HomePage);
}

void TNotifyUpdateDlg::ShowUpToDate(const std::string& currentVersion) {
  lblHeader->setText("This is the latest version (" + QString::fromStdString(currentVersion) + ") of " +
                     TProductInfo::Name);
  lblNotify->setText("You can see update news on this page: ");
  std::string news = TProductInfo::ServicePage("update_news.php");
  // ServicePage is empty when no service is configured. HomePage already ends in "/", so the page
  // name is joined to it directly.
  if (news.empty()) news = std::string(TProductInfo::HomePage) + "update_news.php";
  lblLink->setText(QString::fromStdString(news + "?product=" + TProductInfo::Name));
}

void TNotifyUpdateDlg::ShowNotChecked(const std::string& currentVersion, const std::string& reason) {
  lblHeader->setText(QString("The latest version of ") + TProductInfo::Name + " could not be checked (this is version " +
                     QString::fromStdString(currentVersion) + ").");
  lblNotify->setText(QString::fromStdString(reason) + "\nYou can look for a newer version on this page: ");
  lblLink->setText(TProductInfo::HomePage);
}

void TNotifyUpdateDlg::NotifyUpdateAuto() {
  TUpdateChecker& checker = TUpdateChecker::GetInstance();
  // Only the answer of a check made now counts, not one kept from earlier.
  if (!checker.ShouldCheck()) return;
  checker.Check();
  // CheckError is not looked at here, so a check that failed without finding a new version stays
  // silent; CheckUpdateManually is the one that reports it.
  if (!checker.NewVersion) return;
  TNotifyUpdateDlg dlg;
  dlg.setWindowTitle("Upgrade Notify");
  dlg.ShowNewVersion(checker.LatestVersion);
  dlg.exec();
}

void TNotifyUpdateDlg::CheckUpdateManually() {
  TUpdateChecker& checker = TUpdateChecker::GetInstance();
  checker.Check();
  TNotifyUpdateDlg dlg;
  dlg.setWindowTitle("Check Update");
  // The order matters: a newer version is told first, then an error. The program is called up to
  // date only when both are absent, so a failed check is not shown as a good result.
  if (checker.NewVersion)
    dlg.ShowNewVersion(checker.LatestVersion);
  else if (!checker.CheckError.empty())
    dlg.ShowNotChecked(checker.CurrentVersion, checker.CheckError);
  else
    dlg.ShowUpToDate(checker.CurrentVersion);
  dlg.exec();
}
