/*
 * Shows one field's value as editable plain text and hands edits back through the field link.
 * BindField loads the value, typing reaches the link through MemoChanged, and PostValue writes the
 * whole text into the link. FLoading marks text changes made while binding or unbinding, because
 * the memo's textChanged signal fires for those too. Find, FindNext and Replace share FSearchText,
 * so a term entered for one is remembered for the others.
 */
#include "UMemoDBViewForm.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "UAppConfig.h"
#include "UFieldDataLink.h"
#include "UFontTextUtils.h"
#include "UGuardedSlot.h"
#include "UInteraction.h"

TMemoDBViewForm::TMemoDBViewForm(QWidget* parent) : TDBViewForm(parent), FColor(Qt::black) {
  setObjectName("TMemoDBViewForm");
  setWindowTitle("Text");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  DBMemo = new QPlainTextEdit(this);
  DBMemo->setObjectName("DBMemo");
  DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  DBMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(DBMemo);
  actFind = new QAction("&Find...", this);
  actFind->setObjectName("actFind");
  actFind->setShortcut(QKeySequence("Ctrl+F"));
  actFindNext = new QAction("Find &Next", this);
  actFindNext->setObjectName("actFindNext");
  actFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  actReplace = new QAction("&Replace", this);
  actReplace->setObjectName("actReplace");
  addActions({actFind, actFindNext, actReplace});
  connect(actFind, &QAction::triggered, this, Guarded([this] { Find(); }));
  connect(actFindNext, &QAction::triggered, this, Guarded([this] { FindNext(); }));
  connect(actReplace, &QAction::triggered, this, Guarded([this] { Replace(); }));
  connect(DBMemo, &QPlainTextEdit::textChanged, this, Guarded([this] { MemoChanged(); }));

  // FormCreate: the font of the settings; a text that is not a font is passed over.
  QFont font("Courier New", 10);
  const std::string saved = ReadAppConfig(AppConfigKeys::Font);
  // The colour goes through the palette because a QFont holds none. A text that does not parse
  // leaves FColor black and the memo's font as it was.
  if (!saved.empty() && TextToFont(QString::fromStdString(saved), font, FColor)) {
    DBMemo->setFont(font);
    QPalette p = DBMemo->palette();
    p.setColor(QPalette::Text, FColor);
    DBMemo->setPalette(p);
  }
}

bool TMemoDBViewForm::IsModified() const {
  return FModified && FDataLink && FDataLink->Modified();
}

void TMemoDBViewForm::PostValue() {
  if (!FDataLink || FDataLink->ReadOnly()) return;
  FDataLink->SetValue(DBMemo->toPlainText().toStdString());
}

void TMemoDBViewForm::BindField(TFieldDataLink* link) {
  TDBViewForm::BindField(link);
  // setPlainText emits textChanged at once, so without the flag merely showing a record would
  // count as an edit.
  FLoading = true;
  const TCellValue v = link ? link->Value() : std::nullopt;
  // A null value shows as an empty memo, just as an empty string does.
  DBMemo->setPlainText(v ? QString::fromUtf8(v->data(), static_cast<qsizetype>(v->size())) : QString());
  FModified = false;
  DBMemo->setReadOnly(!link || link->ReadOnly());
  FLoading = false;
}

void TMemoDBViewForm::UnbindField() {
  // FDataLink is still set while the memo is cleared, so the flag is what keeps the emptied text
  // from being taken as an edit.
  FLoading = true;
  DBMemo->clear();
  FLoading = false;
  FDataLink = nullptr;
}

void TMemoDBViewForm::MemoChanged() {
  if (FLoading || !FDataLink || FDataLink->ReadOnly()) return;
  // Typing puts the record into edit mode, as a data-aware memo does.
  FModified = true;
  if (FDataLink->Edit()) FDataLink->SetModified();
}

std::string TMemoDBViewForm::ValueText() const { return DBMemo->toPlainText().toStdString(); }

void TMemoDBViewForm::LoadText(const std::string& text) {
  // Edit comes first: a record that can not enter edit mode keeps the text it shows.
  if (!FDataLink || !FDataLink->Edit()) return;
  DBMemo->setPlainText(QString::fromStdString(text));
  FModified = true;
  FDataLink->SetModified();
}

void TMemoDBViewForm::ChooseFont() {
  QFont font = DBMemo->font();
  if (!TInteraction::Current().SelectFont(font)) return;
  DBMemo->setFont(font);
  WriteAppConfig(AppConfigKeys::Font, FontToText(font, FColor).toStdString());
}

void TMemoDBViewForm::Find() {
  QString text = FSearchText;
  if (!TInteraction::Current().InputBox("Find", "Text to find:", text) || text.isEmpty()) return;
  FSearchText = text;
  // Starting at the top finds the first place of a new term. FindNext alone goes on from the
  // cursor and does not wrap at the end.
  DBMemo->moveCursor(QTextCursor::Start);
  FindNext();
}

void TMemoDBViewForm::FindNext() {
  if (FSearchText.isEmpty()) return;
  if (!DBMemo->find(FSearchText)) TInteraction::Current().ShowMessage("Search string '" + FSearchText + "' not found");
}

void TMemoDBViewForm::Replace() {
  if (DBMemo->isReadOnly()) return;
  QString from = FSearchText;
  if (!TInteraction::Current().InputBox("Replace", "Text to find:", from) || from.isEmpty()) return;
  QString to;
  if (!TInteraction::Current().InputBox("Replace", "Replace with:", to)) return;
  FSearchText = from;
  QString text = DBMemo->toPlainText();
  if (!text.contains(from)) {
    TInteraction::Current().ShowMessage("Search string '" + from + "' not found");
    return;
  }
  // Replacing through a cursor over the whole document keeps the undo history, which setPlainText
  // would drop. All places change in one step: in "a-b-a", replacing "a" with "x" gives "x-b-x".
  // The memo then emits textChanged, so MemoChanged marks the record as it does for typing.
  QTextCursor c(DBMemo->document());
  c.select(QTextCursor::Document);
  c.insertText(text.replace(from, to));
}
