/*
 * Builds the whole about box in its constructor: a raised panel with icon, product name, version
 * and home page link, and an OK button below it. The widgets are children of the panel or the
 * dialog and are deleted with them, so the member pointers own nothing. After construction only
 * two clicks matter: the link opens its address, and OK closes the dialog.
 */
#include "UAboutBoxDialog.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "UInteraction.h"
#include "ULinkLabel.h"
#include "ULogFileUtils.h"
#include "UProductInfo.h"

TAboutBoxDialog::TAboutBoxDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  auto* grid = new QGridLayout(panel);
  ProgramIcon = new QLabel(panel);
  ProgramIcon->setObjectName("ProgramIcon");
  QIcon icon = QApplication::windowIcon();
  // An application without a window icon would leave the corner blank, so the style's computer
  // icon takes its place.
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
  ProgramIcon->setPixmap(icon.pixmap(48, 48));
  // The icon spans rows 0 and 1 beside name and version; those two span columns 1 and 2, which row
  // 2 splits between caption and link.
  grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
  ProductName = new QLabel(QString(TProductInfo::Name) + " (" + QString::fromStdString(GetOSName()) + ")", panel);
  ProductName->setObjectName("ProductName");
  ProductName->setStyleSheet("font-weight: bold;");
  grid->addWidget(ProductName, 0, 1, 1, 2);
  VersionLabel = new QLabel(QString("Version %1.%2 (Release %3 Build %4)")
                                .arg(TProductInfo::MajorVersion, TProductInfo::MinorVersion,
                                     TProductInfo::ReleaseVersion, TProductInfo::BuildVersion),
                            panel);
  VersionLabel->setObjectName("VersionLabel");
  grid->addWidget(VersionLabel, 1, 1, 1, 2);
  HyperType = new QLabel("HomePage:", panel);
  HyperType->setObjectName("HyperType");
  grid->addWidget(HyperType, 2, 1);
  HyperLink = new TLinkLabel(TProductInfo::HomePage, panel);
  HyperLink->setObjectName("HyperLink");
  // The address is read from the label at the click, so what opens is what the label shows.
  connect(HyperLink, &TLinkLabel::Clicked, this,
          Guarded([this] { TInteraction::Current().OpenUrl(HyperLink->text()); }));
  grid->addWidget(HyperLink, 2, 2);
  layout->addWidget(panel);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  // As the default button, OK also answers the Enter key.
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(OKButton);
  layout->addLayout(bottom);
}
