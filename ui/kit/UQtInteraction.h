// The modal interaction service on Qt's message boxes and standard dialogs,
// parented to the active window.
#pragma once

#include "UInteraction.h"

// Has no fields, so one instance can serve all callers in turn. Calls that show a dialog block
// until the user closes it; OpenUrl and StartProgram hand their work to the desktop or a new
// process instead. Reference arguments carry the proposal in and the choice out.
class TQtInteraction : public TInteraction {
public:
  bool AskYesNo(const QString& text, const QString& caption = QString()) override;
  bool AskOkCancel(const QString& text, const QString& caption = QString()) override;
  void ShowMessage(const QString& text, const QString& caption = QString()) override;
  void ShowWarning(const QString& text, const QString& caption = QString()) override;
  void ShowError(const QString& text, const QString& caption = QString()) override;
  bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
  // The chosen file must exist, unlike in SaveFileName; false leaves fileName untouched.
  bool OpenFileName(const QString& title, const QString& filter, const QString& initialDir,
                    QString& fileName) override;
  bool SaveFileName(const QString& title, const QString& filter, const QString& defaultExt,
                    const QString& initialDir, QString& fileName) override;
  bool SelectFolder(const QString& title, QString& folder) override;
  bool SelectFont(QFont& font) override;
  bool OpenUrl(const QString& url) override;
  bool StartProgram(const QString& program, const QStringList& arguments) override;
};
