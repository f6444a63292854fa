/*
 * Joins a line edit and a button in one widget; a derived class supplies the dialog through
 * RunDialog, and its choice reaches Changed by way of the edit's text.
 */
#include "UBrowseEdit.h"

#include <QHBoxLayout>

#include "UGuardedSlot.h"

TBrowseEdit::TBrowseEdit(QWidget* parent) : QWidget(parent), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)) {
  FEdit->setObjectName("edit");
  FButton->setObjectName("btnBrowse");
  FButton->setText("...");
  FButton->setFocusPolicy(Qt::TabFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(FEdit, 1);
  layout->addWidget(FButton);
  setFocusProxy(FEdit);
  connect(FEdit, &QLineEdit::textChanged, this, Guarded([this] { emit Changed(); }));
  connect(FButton, &QToolButton::clicked, this, Guarded([this] { Browse(); }));
}

bool TBrowseEdit::Browse() {
  QString value = Text();
  if (!RunDialog(value)) return false;
  // Choosing the text already there returns true but emits no Changed.
  SetText(value);
  return true;
}
