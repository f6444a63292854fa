// The one door through which the interface asks the user something modally:
// message boxes, the input box, file, folder and font dialogs, opening a URL
// and starting a program. Forms call TInteraction::Current(); the real one is
// TQtInteraction. Another service (the tests' scripted one) takes its place
// with TInteractionScope.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class TInteraction {
public:
  virtual ~TInteraction() = default;

  // An empty caption means the application's display name.
  // Yes/No question; true for Yes.
  virtual bool AskYesNo(const QString& text, const QString& caption = QString()) = 0;
  // OK/Cancel question; true for OK.
  virtual bool AskOkCancel(const QString& text, const QString& caption = QString()) = 0;
  // Message boxes with an OK button only.
  virtual void ShowMessage(const QString& text, const QString& caption = QString()) = 0;
  virtual void ShowWarning(const QString& text, const QString& caption = QString()) = 0;
  virtual void ShowError(const QString& text, const QString& caption = QString()) = 0;
  // The input box: value is the proposed text and, on OK (true), the entry.
  virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;
  // File dialogs. filter is in the "Text (*.txt)|*.txt;*.csv|All (*.*)|*.*"
  // form; fileName is the proposed name and, on OK (true), the chosen one.
  virtual bool OpenFileName(const QString& title, const QString& filter, const QString& initialDir,
                            QString& fileName) = 0;
  // defaultExt (without the dot) is appended to a chosen name without one.
  virtual bool SaveFileName(const QString& title, const QString& filter, const QString& defaultExt,
                            const QString& initialDir, QString& fileName) = 0;
  // folder: the start folder and, on OK (true), the chosen one.
  virtual bool SelectFolder(const QString& title, QString& folder) = 0;
  // font: the current font and, on OK (true), the chosen one.
  virtual bool SelectFont(QFont& font) = 0;
  // Opens url with the desktop's handler; false when that failed.
  virtual bool OpenUrl(const QString& url) = 0;
  // Starts a program with its arguments (no shell) without waiting for it;
  // false when it could not be started.
  virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;

  // The service every form uses.
  static TInteraction& Current();
};

// Puts a service in place of the current one for its lifetime.
class TInteractionScope {
public:
  explicit TInteractionScope(TInteraction& service);
  ~TInteractionScope();
  TInteractionScope(const TInteractionScope&) = delete;
  TInteractionScope& operator=(const TInteractionScope&) = delete;

private:
  TInteraction* FPrevious;
};
