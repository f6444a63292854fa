/*
 * Lists the database type and server version of the connected source and target in a read-only
 * memo, and copies that text on request. FormShow rebuilds the memo whenever the dialog is shown,
 * taking both sides from the application slots and their text from DBInfo. btnCopyClick passes the
 * memo's text through the hidden memo memHide to the clipboard.
 */
#include "UDBInfoDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "UAppSlots.h"
#include "UDBObjectFactory.h"
#include "UGuardedSlot.h"

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("DBInfoDlg");
  setWindowTitle("Database Information");
  setMinimumSize(420, 300);
  auto* layout = new QVBoxLayout(this);
  pgcInfo = new QTabWidget(this);
  pgcInfo->setObjectName("pgcInfo");
  tsInfo = new QWidget;
  tsInfo->setObjectName("tsInfo");
  pgcInfo->addTab(tsInfo, " Info");
  auto* page = new QVBoxLayout(tsInfo);
  memInfo = new QPlainTextEdit(tsInfo);
  memInfo->setObjectName("memInfo");
  memInfo->setReadOnly(true);
  memInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  page->addWidget(memInfo);
  // Not added to the layout and never shown; it serves btnCopyClick as a work area.
  memHide = new QPlainTextEdit(tsInfo);
  memHide->setObjectName("memHide");
  memHide->hide();
  layout->addWidget(pgcInfo, 1);
  tlbInfo = new QToolBar(this);
  tlbInfo->setObjectName("tlbInfo");
  tlbInfo->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto button = [this](const char* name, const char* text) {
    auto* b = new QToolButton(tlbInfo);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(text);
    tlbInfo->addWidget(b);
    return b;
  };
  btnClose = button("btnClose", "Close");
  btnCopy = button("btnCopy", "Copy");
  connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);
  connect(btnCopy, &QToolButton::clicked, this, Guarded(this, &TDBInfoDlg::btnCopyClick));
  layout->addWidget(tlbInfo);
}

std::string TDBInfoDlg::DBInfo(TDBObjectFactory* side) {
  if (!side || !side->GetConnection()->Connected()) return {};
  return "DB Type: " + side->GetDBTypeName() + "\r\nVersion: " + side->GetConnection()->ServerVersion();
}

void TDBInfoDlg::FormShow() {
  // The dialog can be shown more than once, so the blocks of the last time have to go first.
  memInfo->clear();
  TDBObjectFactory* source = AppSlots().SourceDBObjectFactory;
  TDBObjectFactory* dest = AppSlots().DestDBObjectFactory;
  auto block = [this](const char* heading, const std::string& info) {
    // A side that is missing or not connected gets no heading either. A connected one gives four
    // lines: heading, type, version and a blank line.
    if (info.empty()) return;
    memInfo->appendPlainText(heading);
    memInfo->appendPlainText(QString::fromStdString(info).replace("\r\n", "\n"));
    memInfo->appendPlainText(QString());
  };
  block("[Source DB]", DBInfo(source));
  // When both slots hold the same factory, null is passed, for which DBInfo returns an empty text,
  // so the database is listed once under the source.
  block("[Target DB]", DBInfo(dest == source ? nullptr : dest));
}

void TDBInfoDlg::btnCopyClick() {
  memHide->clear();
  memHide->setPlainText(memInfo->toPlainText());
  memHide->selectAll();
  // selectedText separates lines with the Unicode paragraph separator instead of a line feed, so
  // without the replacement the lines would not be pasted as ordinary ones.
  QApplication::clipboard()->setText(memHide->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
}

void TDBInfoDlg::showEvent(QShowEvent* event) {
  // Filled before the base class handles the event, so the text is there when the dialog appears.
  GuardedCall([this] { FormShow(); });
  QDialog::showEvent(event);
}
