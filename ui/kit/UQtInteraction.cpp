/*
 * Carries out the interaction calls with Qt's dialogs. The message boxes share Box, which fills in
 * caption, parent and default button; the open and save dialogs share StartPath for where to begin
 * and RunFileDialog for filters and the result. In the calls that return a value through a
 * reference, the argument is written only after the user accepts, so a cancelled dialog leaves the
 * caller's value as it was.
 */
#include "UQtInteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include "UFileFilter.h"

namespace {
// Looked up at each call, since the active window changes; null when none is active, which gives a
// dialog without a parent.
QWidget* Parent() { return QApplication::activeWindow(); }

QString Caption(const QString& caption) {
  return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

QMessageBox::StandardButton Box(QMessageBox::Icon icon, const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, Caption(caption), text, buttons, Parent());
  box.setDefaultButton(defaultButton);
  // With standard buttons exec returns the StandardButton value of the button pressed, which makes
  // the cast valid.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The proposed file in its folder: an absolute name stands alone, a bare
// name goes into initialDir.
QString StartPath(const QString& initialDir, const QString& fileName) {
  if (fileName.isEmpty()) return initialDir;
  if (QFileInfo(fileName).isAbsolute() || initialDir.isEmpty()) return fileName;
  // For example "/data" and "a.sql" give "/data/a.sql".
  return QDir(initialDir).filePath(fileName);
}

bool RunFileDialog(QFileDialog& dialog, const QString& filter, QString& fileName) {
  const QStringList filters = QtFileFilters(filter);
  // An empty form filter leaves the dialog's own default in place.
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first();
  return true;
}
}  // namespace

bool TQtInteraction::AskYesNo(const QString& text, const QString& caption) {
  // Yes is the default button, so Enter confirms; Escape or closing the box counts as No.
  return Box(QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

bool TQtInteraction::AskOkCancel(const QString& text, const QString& caption) {
  return Box(QMessageBox::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}

void TQtInteraction::ShowMessage(const QString& text, const QString& caption) {
  Box(QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtInteraction::ShowWarning(const QString& text, const QString& caption) {
  Box(QMessageBox::Warning, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtInteraction::ShowError(const QString& text, const QString& caption) {
  Box(QMessageBox::Critical, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

bool TQtInteraction::InputBox(const QString& caption, const QString& prompt, QString& value) {
  bool ok = false;
  const QString entry = QInputDialog::getText(Parent(), Caption(caption), prompt, QLineEdit::Normal, value, &ok);
  // The flag decides, not the text: OK on a cleared field returns true with an empty value.
  if (ok) value = entry;
  return ok;
}

bool TQtInteraction::OpenFileName(const QString& title, const QString& filter, const QString& initialDir,
                                  QString& fileName) {
  // A start path that names a file opens its folder with that name proposed.
  QFileDialog dialog(Parent(), title, StartPath(initialDir, fileName));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(dialog, filter, fileName);
}

bool TQtInteraction::SaveFileName(const QString& title, const QString& filter, const QString& defaultExt,
                                  const QString& initialDir, QString& fileName) {
  QFileDialog dialog(Parent(), title, StartPath(initialDir, fileName));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile accepts a name that does not exist yet, which saving needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  // With "sql" a typed "report" comes back as "report.sql", while "report.txt" stays as it is.
  dialog.setDefaultSuffix(defaultExt);
  return RunFileDialog(dialog, filter, fileName);
}

bool TQtInteraction::SelectFolder(const QString& title, QString& folder) {
  const QString chosen = QFileDialog::getExistingDirectory(Parent(), title, folder);
  // Qt reports a cancelled folder dialog as an empty string.
  if (chosen.isEmpty()) return false;
  folder = chosen;
  return true;
}

bool TQtInteraction::SelectFont(QFont& font) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, Parent());
  if (ok) font = chosen;
  return ok;
}

bool TQtInteraction::OpenUrl(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

bool TQtInteraction::StartProgram(const QString& program, const QStringList& arguments) {
  // The started program is detached and keeps running after this application ends; true says only
  // that it started, not that it succeeded.
  return QProcess::startDetached(program, arguments);
}
