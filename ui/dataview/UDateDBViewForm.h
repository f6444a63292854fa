// The "DateTime" page: the field's value in a date-time picker (24-hour
// clock with seconds; "NULL" for an empty value).
#pragma once

#include "UDBViewForm.h"

class QDateTimeEdit;

class TDateDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TDateDBViewForm(QWidget* parent = nullptr);

  QString GetFileFilter() const override { return QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*.*"); }
  // The data link's modification flag.
  bool IsModified() const override;
  void BindField(TFieldDataLink* link) override;
  void UnbindField() override;

  // The picker's value as the field's text (nullopt for "NULL").
  std::optional<std::string> PickerText() const;

  QDateTimeEdit* DateTimePicker;

protected:
  std::string ValueText() const override;
  void LoadText(const std::string& text) override;

private:
  void DateTimePickerChange();
  void ShowText(const std::optional<std::string>& text);

  bool FLoading = false;
};
