// A field editor: edits one field of the current record of a data set in a
// window of its own. Subclasses choose the window and its pages.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <string_view>

#include "UFieldDataLink.h"

class TCommonFieldEditForm;
class TDBViewFormSelector;

class TFieldEditor : public QObject {
  Q_OBJECT
public:
  explicit TFieldEditor(QObject* owner = nullptr);
  ~TFieldEditor() override;

  void SetFieldName(std::string_view name) { FDataLink.SetFieldName(name); }
  const std::string& FieldName() const { return FDataLink.FieldName(); }
  void SetDataSource(TQueryDataSet* dataSet) { FDataLink.SetDataSource(dataSet); }
  TQueryDataSet* DataSource() const { return FDataLink.DataSource(); }
  void SetReadOnly(bool v) { FDataLink.SetReadOnly(v); }
  bool ReadOnly() const { return FDataLink.ReadOnly(); }

  // False when no field is bound; otherwise the window runs modally, the
  // page stores a changed value, "Save Changes?" runs, the page is unbound
  // and the result is true.
  bool Edit();

  TCommonFieldEditForm* EditForm() const { return FEditForm.get(); }
  TDBViewFormSelector* ViewFormSelector() const { return FSelector.get(); }
  TFieldDataLink& DataLink() { return FDataLink; }

protected:
  // Called by the subclass's constructor: makes the selector and the window.
  void Init();
  virtual std::unique_ptr<TCommonFieldEditForm> CreateEditForm() = 0;
  virtual std::unique_ptr<TDBViewFormSelector> CreateViewFormSelector() = 0;

private:
  TFieldDataLink FDataLink;
  std::unique_ptr<TDBViewFormSelector> FSelector;
  std::unique_ptr<TCommonFieldEditForm> FEditForm;
};
