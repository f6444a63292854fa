// The modal interaction service of tests: it answers from a queue that the
// test fills beforehand and records everything it was shown.
//
// Every question and dialog takes the next queued answer. A warning or error
// message takes the next queued answer too: the test expects it with
// ExpectWarning / ExpectError (its OK button). A plain message (ShowMessage)
// is a notice: it takes no answer and is only recorded.
//
// A surprise is a question or dialog whose queued answer is of another kind
// or that finds the queue empty (it is answered No / Cancel), or a warning or
// error no answer was queued for. A surprise is recorded as unexpected and
// reported, when it is shown, to the surprise reporter: by default it fails
// the running GoogleTest test with the surprise's description.
#pragma once

#include <QFont>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "UInteraction.h"

class TScriptedInteraction : public TInteraction {
public:
  enum class TKind { YesNo, OkCancel, Message, Warning, Error, Input, OpenFile, SaveFile, Folder, Font, Url, Program };

  // What the service was shown: the caption (or dialog title); the text: the
  // message or question, the input box's prompt, the start folder of a file
  // or folder dialog, the font (QFont::toString), the URL or the program;
  // and a detail: the input box's proposed value, the filter of a file
  // dialog or the program's arguments joined by blanks.
  struct TShown {
    TKind Kind;
    QString Caption;
    QString Text;
    QString Detail;
    bool Expected = true;
  };

  // Queues the answer to the next question of that kind. accept: Yes / OK;
  // value: the input text, file name or folder, the font (QFont::toString)
  // or, for Url and Program, ignored. For Warning and Error the answer is
  // the OK button: it lets the next message be that warning or error.
  void Answer(TKind kind, bool accept, const QString& value = QString());
  void AnswerYes() { Answer(TKind::YesNo, true); }
  void AnswerNo() { Answer(TKind::YesNo, false); }
  void ExpectWarning() { Answer(TKind::Warning, true); }
  void ExpectError() { Answer(TKind::Error, true); }

  const std::vector<TShown>& Shown() const { return FShown; }
  // The texts shown, in order.
  QStringList Texts() const;
  // Surprises so far.
  int UnexpectedCount() const;
  // Answers never asked for.
  size_t PendingCount() const { return FAnswers.size(); }

  static const char* KindName(TKind kind);

  // Told of every surprise of every scripted service, with its description
  // (the kind, the caption and the text). Returns the reporter it replaces.
  // The default fails the running GoogleTest test (ADD_FAILURE); a program
  // that runs no tests puts its own in place. An empty one restores the
  // default.
  using TSurpriseReporter = std::function<void(const std::string& description)>;
  static TSurpriseReporter SetSurpriseReporter(TSurpriseReporter reporter);

  bool AskYesNo(const QString& text, const QString& caption = QString()) override;
  bool AskOkCancel(const QString& text, const QString& caption = QString()) override;
  void ShowMessage(const QString& text, const QString& caption = QString()) override;
  void ShowWarning(const QString& text, const QString& caption = QString()) override;
  void ShowError(const QString& text, const QString& caption = QString()) override;
  bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
  bool OpenFileName(const QString& title, const QString& filter, const QString& initialDir,
                    QString& fileName) override;
  bool SaveFileName(const QString& title, const QString& filter, const QString& defaultExt,
                    const QString& initialDir, QString& fileName) override;
  bool SelectFolder(const QString& title, QString& folder) override;
  bool SelectFont(QFont& font) override;
  bool OpenUrl(const QString& url) override;
  bool StartProgram(const QString& program, const QStringList& arguments) override;

private:
  struct TAnswer {
    TKind Kind;
    bool Accept;
    QString Value;
  };
  // Records what is shown and takes its answer; a refusal, reported as a
  // surprise, when none fits.
  TAnswer Take(TKind kind, const QString& caption, const QString& text, const QString& detail);

  std::deque<TAnswer> FAnswers;
  std::vector<TShown> FShown;
};
