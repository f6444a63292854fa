/*
 * Plays the user's part in tests: answers are queued beforehand with Answer, and a call that asks,
 * warns or reports an error goes through Take. Take compares the call's kind with the front of the
 * queue, records what was shown, and hands back the scripted answer or, when the kind does not
 * fit, reports a surprise and refuses. Texts and UnexpectedCount read that record afterwards.
 */
#include "UScriptedInteraction.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
// A function-local static, built on first use and shared by all instances; while it is empty,
// surprises become gtest failures.
TScriptedInteraction::TSurpriseReporter& Reporter() {
  static TScriptedInteraction::TSurpriseReporter reporter;
  return reporter;
}
}  // namespace

// Returns the previous reporter so that the caller can put it back when done.
TScriptedInteraction::TSurpriseReporter TScriptedInteraction::SetSurpriseReporter(TSurpriseReporter reporter) {
  return std::exchange(Reporter(), std::move(reporter));
}

void TScriptedInteraction::Answer(TKind kind, bool accept, const QString& value) {
  FAnswers.push_back({kind, accept, value});
}

QStringList TScriptedInteraction::Texts() const {
  QStringList texts;
  for (const TShown& s : FShown) texts << s.Text;
  return texts;
}

int TScriptedInteraction::UnexpectedCount() const {
  int n = 0;
  for (const TShown& s : FShown)
    if (!s.Expected) ++n;
  return n;
}

const char* TScriptedInteraction::KindName(TKind kind) {
  switch (kind) {
    case TKind::YesNo: return "YesNo";
    case TKind::OkCancel: return "OkCancel";
    case TKind::Message: return "Message";
    case TKind::Warning: return "Warning";
    case TKind::Error: return "Error";
    case TKind::Input: return "Input";
    case TKind::OpenFile: return "OpenFile";
    case TKind::SaveFile: return "SaveFile";
    case TKind::Folder: return "Folder";
    case TKind::Font: return "Font";
    case TKind::Url: return "Url";
    case TKind::Program: return "Program";
  }
  return "?";
}

TScriptedInteraction::TAnswer TScriptedInteraction::Take(TKind kind, const QString& caption, const QString& text,
                                                         const QString& detail) {
  // Only the front counts, so answers must be queued in call order: with YesNo then Input queued,
  // an Input call does not fit.
  const bool fits = !FAnswers.empty() && FAnswers.front().Kind == kind;
  // Recorded before any report, so surprises show up in Texts and UnexpectedCount too.
  FShown.push_back({kind, caption, text, detail, fits});
  if (!fits) {
    QString description = QString("Unexpected %1 \"%2\"").arg(QString::fromLatin1(KindName(kind)), text);
    if (!caption.isEmpty()) description += QString(" (caption \"%1\")").arg(caption);
    description += FAnswers.empty() ? QString(": nothing scripted")
                                    : QString(": the next scripted answer is for %1").arg(QString::fromLatin1(KindName(FAnswers.front().Kind)));
    const std::string what = description.toStdString();
    if (Reporter())
      Reporter()(what);
    else
      ADD_FAILURE() << what;
    // The queue stays untouched, so an answer meant for another kind still waits for its call; the
    // refusal makes callers leave their output arguments alone.
    return {kind, false, QString()};
  }
  TAnswer answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

bool TScriptedInteraction::AskYesNo(const QString& text, const QString& caption) {
  return Take(TKind::YesNo, caption, text, QString()).Accept;
}

bool TScriptedInteraction::AskOkCancel(const QString& text, const QString& caption) {
  return Take(TKind::OkCancel, caption, text, QString()).Accept;
}

void TScriptedInteraction::ShowMessage(const QString& text, const QString& caption) {
  // Bypasses the queue: a plain message needs no answer and never counts as unexpected.
  FShown.push_back({TKind::Message, caption, text, QString(), true});
}

void TScriptedInteraction::ShowWarning(const QString& text, const QString& caption) {
  // Needs a queued Warning entry, though its accept and value are ignored.
  Take(TKind::Warning, caption, text, QString());
}

void TScriptedInteraction::ShowError(const QString& text, const QString& caption) {
  Take(TKind::Error, caption, text, QString());
}

bool TScriptedInteraction::InputBox(const QString& caption, const QString& prompt, QString& value) {
  // The text prefilled in value is recorded as the detail before an accepted answer overwrites it.
  const TAnswer a = Take(TKind::Input, caption, prompt, value);
  if (a.Accept) value = a.Value;
  return a.Accept;
}

bool TScriptedInteraction::OpenFileName(const QString& title, const QString& filter, const QString& initialDir,
                                        QString& fileName) {
  // The starting folder is recorded as the text, so Texts lists it rather than the title.
  const TAnswer a = Take(TKind::OpenFile, title, initialDir, filter);
  if (a.Accept) fileName = a.Value;
  return a.Accept;
}

bool TScriptedInteraction::SaveFileName(const QString& title, const QString& filter, const QString& defaultExt,
                                        const QString& initialDir, QString& fileName) {
  // defaultExt is neither recorded nor appended, so the scripted value must be the complete file
  // name.
  const TAnswer a = Take(TKind::SaveFile, title, initialDir, filter);
  if (a.Accept) fileName = a.Value;
  return a.Accept;
}

bool TScriptedInteraction::SelectFolder(const QString& title, QString& folder) {
  const TAnswer a = Take(TKind::Folder, title, folder, QString());
  if (a.Accept) folder = a.Value;
  return a.Accept;
}

bool TScriptedInteraction::SelectFont(QFont& font) {
  const TAnswer a = Take(TKind::Font, QString(), font.toString(), QString());
  // The scripted value must be in the format of QFont::toString, which is also how the current
  // font is recorded.
  if (a.Accept) font.fromString(a.Value);
  return a.Accept;
}

bool TScriptedInteraction::OpenUrl(const QString& url) { return Take(TKind::Url, QString(), url, QString()).Accept; }

bool TScriptedInteraction::StartProgram(const QString& program, const QStringList& arguments) {
  return Take(TKind::Program, QString(), program, arguments.join(' ')).Accept;
}
