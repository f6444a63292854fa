// The error report: the error text, a screenshot of the program's window
// and the debug log, sent to the report service only when the user presses
// "Send Report". The request goes to <service>/report_exception.php: a
// multipart form when the screenshot is included, else a URL-encoded one.
#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TLinkLabel;

class TExceptionReportDlg : public QDialog {
  Q_OBJECT
public:
  explicit TExceptionReportDlg(QWidget* parent = nullptr);

  // Takes a screenshot, shows the report modally and thanks the user when
  // it was sent.
  static void ShowReport(const std::string& text);
  // The screenshot file ("" for none): shown and included, or left out.
  void SetScreenshot(const std::string& fileName);
  // Shows the text (a short category for known errors) and builds the
  // report fields.
  void PrepareHint(const std::string& text);
  // PrepareHint, then shows the dialog modally.
  void SetHint(const std::string& text);
  // Posts the report; true when the service took it. Only then is the debug
  // log cleared (when it was included). A report that could not be sent
  // says why in lblSendError, and the dialog stays open to try again.
  bool SendReport();

  bool Sent() const { return FSent; }
  // The fields built by PrepareHint, in order.
  const std::vector<std::pair<std::string, std::string>>& ReportFields() const { return FFields; }

  QPlainTextEdit* memMessage;
  TLinkLabel* LblLink;
  TLinkLabel* LblNotify;
  QLabel* lblSystemInfo;
  QCheckBox* ChkScreenshot;
  QLabel* ImgScreenshot;
  QCheckBox* ChkLog;
  QPlainTextEdit* MemLog;
  QLabel* lblSendError;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

private:
  bool FSent = false;
  std::string FScreenshotFile;
  std::string FMessage;
  std::vector<std::pair<std::string, std::string>> FFields;
};
