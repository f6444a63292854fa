// The field editor of text and number values: the "Field Data Editor" window with one
// page, its tabs hidden.
#pragma once

#include "UFieldEditor.h"

class TStringEditor : public TFieldEditor {
  Q_OBJECT
public:
  explicit TStringEditor(QObject* owner = nullptr);

protected:
  std::unique_ptr<TCommonFieldEditForm> CreateEditForm() override;
  std::unique_ptr<TDBViewFormSelector> CreateViewFormSelector() override;
};
