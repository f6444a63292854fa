// A modal window that shows one text in a read-only memo: BLOB values of the
// SQL window and the head of a file.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

class TTextViewerForm : public QDialog {
  Q_OBJECT
public:
  // Centred on parent (the main window).
  explicit TTextViewerForm(QWidget* parent = nullptr);

  // Sets the memo's text (lines ended by CR LF, CR or LF) and shows the
  // form modally.
  void ShowText(const std::string& text);
  // Sets the memo's text without showing the form.
  void SetText(const std::string& text);
  void SetCaption(const std::string& caption);

  QPlainTextEdit* memLog;
};
