/*
 * Shows a field's text as a moment in a picker and writes picker changes back as text. Binding
 * goes through ShowText and ParseMoment to the picker; a user's change goes through
 * DateTimePickerChange and PickerText to the data link. The picker's minimum stands for NULL both
 * ways, and FLoading keeps the first path from setting off the second.
 */
#include "UDateDBViewForm.h"

#include <QDateTimeEdit>
#include <QVBoxLayout>

#include "UFieldDataLink.h"
#include "UGuardedSlot.h"

namespace {

// The first moment the picker shows as "NULL".
const QDateTime kNullMoment(QDate(100, 1, 1), QTime(0, 0, 0));

// Tries the longest format first, on as much of the text as the format is long; the other way
// round, the date format would match first and lose the time. "2024-03-05 14:30:00.123456" is read
// up to ".123", and "2024-03-05" gets to the last format.
QDateTime ParseMoment(const QString& text) {
  for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
    QDateTime d = QDateTime::fromString(text.left(QString(f).size()), f);
    if (d.isValid()) return d;
  }
  QTime t = QTime::fromString(text, "HH:mm:ss");
  // A time alone needs some date; this one lies above the picker's minimum, so midnight is not
  // taken for NULL.
  if (t.isValid()) return QDateTime(QDate(1899, 12, 30), t);
  return {};
}

}  // namespace

TDateDBViewForm::TDateDBViewForm(QWidget* parent) : TDBViewForm(parent) {
  setObjectName("TDateDBViewForm");
  setWindowTitle("DateTime");
  auto* layout = new QVBoxLayout(this);
  DateTimePicker = new QDateTimeEdit(this);
  DateTimePicker->setObjectName("DateTimePicker");
  DateTimePicker->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
  DateTimePicker->setMinimumDateTime(kNullMoment);
  DateTimePicker->setSpecialValueText("NULL");
  DateTimePicker->setCalendarPopup(true);
  DateTimePicker->setMinimumWidth(220);
  layout->addWidget(DateTimePicker);
  layout->addStretch();
  connect(DateTimePicker, &QDateTimeEdit::dateTimeChanged, this, Guarded([this] { DateTimePickerChange(); }));
}

// Asks the link, not FModified, because DateTimePickerChange has already put the value there.
bool TDateDBViewForm::IsModified() const { return FDataLink && FDataLink->Modified(); }

std::optional<std::string> TDateDBViewForm::PickerText() const {
  const QDateTime d = DateTimePicker->dateTime();
  if (d == DateTimePicker->minimumDateTime()) return std::nullopt;
  TFieldType type = FDataLink && FDataLink->HasField() ? FDataLink->Field().DataType : TFieldType::ftDateTime;
  // The same moment gives "2024-03-05" for a date field, "14:30:00" for a time field and both
  // parts for other types or no field.
  const char* format = type == TFieldType::ftDate ? "yyyy-MM-dd" : type == TFieldType::ftTime ? "HH:mm:ss" : "yyyy-MM-dd HH:mm:ss";
  return d.toString(format).toStdString();
}

void TDateDBViewForm::ShowText(const std::optional<std::string>& text) {
  // setDateTime emits dateTimeChanged; without the flag, merely showing a record would mark it as
  // modified.
  FLoading = true;
  QDateTime d = text ? ParseMoment(QString::fromStdString(*text)) : QDateTime();
  DateTimePicker->setDateTime(d.isValid() ? d : DateTimePicker->minimumDateTime());
  FLoading = false;
}

void TDateDBViewForm::BindField(TFieldDataLink* link) {
  TDBViewForm::BindField(link);
  ShowText(link ? link->Value() : std::nullopt);
  DateTimePicker->setReadOnly(!link || link->ReadOnly());
}

void TDateDBViewForm::UnbindField() { FDataLink = nullptr; }

void TDateDBViewForm::DateTimePickerChange() {
  if (FLoading || !FDataLink || FDataLink->ReadOnly()) return;
  // The picker writes its value into the field as it changes.
  FDataLink->SetValue(PickerText());
  FDataLink->SetModified();
}

std::string TDateDBViewForm::ValueText() const { return PickerText().value_or("NULL"); }

void TDateDBViewForm::LoadText(const std::string& text) {
  if (!FDataLink || !FDataLink->Edit()) return;
  // A text file often ends with a line break, so "NULL\r\n" has to be cut to "NULL" before the
  // comparison.
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
  ShowText(t == "NULL" || t.empty() ? std::nullopt : std::optional<std::string>(t));
  // ShowText wrote nothing to the link, so it is done here, in the picker's form: "2024-03-05
  // 14:30" is stored in a date-time field as "2024-03-05 14:30:00".
  FDataLink->SetValue(PickerText());
  FDataLink->SetModified();
}
