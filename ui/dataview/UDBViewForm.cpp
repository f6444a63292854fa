/*
 * Moves a field's value between its data link and a file. SaveToFile writes what ValueText returns
 * and LoadFromFile hands the file's content to LoadText; a page overrides those two to convert the
 * value and keeps the dialogs and file handling.
 */
#include "UDBViewForm.h"

#include "UFieldDataLink.h"
#include "UFileStream.h"
#include "UInteraction.h"
#include "USysUtils.h"

TDBViewForm::TDBViewForm(QWidget* parent) : QWidget(parent) { setObjectName("TDBViewForm"); }

std::string TDBViewForm::ValueText() const { return FDataLink ? FDataLink->Text() : std::string(); }

void TDBViewForm::LoadText(const std::string& text) {
  // Edit opens the record for changes and refuses a read-only link or a missing field.
  if (!FDataLink || !FDataLink->Edit()) return;
  FDataLink->SetValue(text);
  // SetValue does not set the link's flag, and without it the window would not ask to save.
  FDataLink->SetModified();
  FModified = true;
}

void TDBViewForm::ReportSaved(const QString& fileName) {
  TInteraction::Current().ShowMessage("File " + fileName + " saved.");
}

void TDBViewForm::SaveToFile() {
  QString name;
  if (!TInteraction::Current().SaveFileName(QString(), GetFileFilter(), QStringLiteral("txt"), QString(), name)) return;
  const std::string text = ValueText();
  TFileStream f(name.toStdString(), TFileStream::fmCreate);
  f.Write(text.data(), static_cast<int64_t>(text.size()));
  ReportSaved(name);
}

void TDBViewForm::LoadFromFile() {
  if (!FDataLink || FDataLink->ReadOnly()) return;
  QString name;
  if (!TInteraction::Current().OpenFileName(QString(), GetFileFilter(), QString(), name)) return;
  TFileStream f(name.toStdString(), TFileStream::fmOpenRead);
  std::string text(static_cast<size_t>(f.GetSize()), '\0');
  // Cut to the count Read returns. An empty file skips the read and loads an empty text.
  if (!text.empty()) text.resize(static_cast<size_t>(f.Read(text.data(), static_cast<int64_t>(text.size()))));
  LoadText(text);
}
