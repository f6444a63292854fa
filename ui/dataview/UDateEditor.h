// The field editor of date and time values: the "Field Data Editor" window with one
// page, its tabs hidden.
#pragma once

#include "UFieldEditor.h"

class TDateEditor : public TFieldEditor {
  Q_OBJECT
public:
  explicit TDateEditor(QObject* owner = nullptr);

protected:
  std::unique_ptr<TCommonFieldEditForm> CreateEditForm() override;
  std::unique_ptr<TDBViewFormSelector> CreateViewFormSelector() override;
};
