/*
 * Shows an error to the user and, on request, posts it with system details, a screenshot and the
 * log to the report service. ShowReport takes the screenshot, builds the dialog, passes the
 * picture to SetScreenshot and the text to SetHint, which prepares the fields and runs the dialog.
 * SendReport adds the optional parts to FFields and posts them; both the link and the button close
 * the dialog only if it succeeds. A failed post leaves the dialog open with the reason, so the
 * user can try again.
 */
#include "UExceptionReportDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include "UApp.h"
#include "UDebugHelper.h"
#include "UGuardedSlot.h"
#include "UHttpClient.h"
#include "UInteraction.h"
#include "ULinkLabel.h"
#include "ULogFileUtils.h"
#include "UProductInfo.h"
#include "UScreenCapture.h"
#include "USysUtils.h"

namespace {

// QLabel has no clicked signal, so the release of a mouse button calls OnClick. A label with no
// handler set just ignores it.
class TClickLabel : public QLabel {
public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (OnClick) GuardedCall(OnClick);
  }
};

std::string SystemInfo() {
  std::string text = GetOSName();
  // The report must still come up when these details can not be read, so the exception ends here
  // and the text gathered so far is used.
  try {
    TApp::GetInstance()->GetSystemInfo(text);
  } catch (const Exception&) {
  }
  return text;
}

// Tells by its name whether a field's value is the path of a file to attach; "screenshot" is,
// "log" and "msg" are not.
bool IsFilePart(const std::string& name) { return LowerCase(name).find("screenshot") != std::string::npos; }

}  // namespace

TExceptionReportDlg::TExceptionReportDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ExceptionReportDlg");
  setWindowTitle("Error Message");
  setMinimumSize(640, 460);
  auto* layout = new QVBoxLayout(this);
  memMessage = new QPlainTextEdit(this);
  memMessage->setObjectName("memMessage");
  memMessage->setReadOnly(true);
  memMessage->setMaximumHeight(90);
  layout->addWidget(memMessage);
  LblLink = new TLinkLabel(QString(), this);
  LblLink->setObjectName("LblLink");
  LblLink->hide();
  connect(LblLink, &TLinkLabel::Clicked, this, Guarded([this] { TInteraction::Current().OpenUrl(LblLink->text()); }));
  layout->addWidget(LblLink);
  LblNotify = new TLinkLabel("Report error and search the solution", this);
  LblNotify->setObjectName("LblNotify");
  connect(LblNotify, &TLinkLabel::Clicked, this, Guarded([this] {
            LblNotify->setCursor(Qt::WaitCursor);
            // SendReport reports a failed post by returning false, so the pointer is restored
            // before the dialog closes or stays.
            const bool sent = SendReport();
            LblNotify->setCursor(Qt::PointingHandCursor);
            if (sent) accept();
          }));
  layout->addWidget(LblNotify);
  lblSystemInfo = new QLabel(this);
  lblSystemInfo->setObjectName("lblSystemInfo");
  lblSystemInfo->setWordWrap(true);
  layout->addWidget(lblSystemInfo);

  auto* parts = new QHBoxLayout;
  auto* shot = new QVBoxLayout;
  ChkScreenshot = new QCheckBox("Include Screenshot", this);
  ChkScreenshot->setObjectName("ChkScreenshot");
  ChkScreenshot->setChecked(true);
  shot->addWidget(ChkScreenshot);
  auto* image = new TClickLabel(this);
  image->OnClick = [this] {
    if (!FScreenshotFile.empty())
      TInteraction::Current().OpenUrl(QUrl::fromLocalFile(QString::fromStdString(FScreenshotFile)).toString());
  };
  ImgScreenshot = image;
  ImgScreenshot->setObjectName("ImgScreenshot");
  ImgScreenshot->setCursor(Qt::PointingHandCursor);
  ImgScreenshot->setMinimumSize(220, 160);
  ImgScreenshot->setAlignment(Qt::AlignCenter);
  ImgScreenshot->setFrameShape(QFrame::StyledPanel);
  shot->addWidget(ImgScreenshot, 1);
  parts->addLayout(shot, 1);
  auto* log = new QVBoxLayout;
  ChkLog = new QCheckBox("Include Log", this);
  ChkLog->setObjectName("ChkLog");
  ChkLog->setChecked(true);
  log->addWidget(ChkLog);
  MemLog = new QPlainTextEdit(this);
  MemLog->setObjectName("MemLog");
  MemLog->setReadOnly(true);
  MemLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A tab in the log is as wide as two spaces.
  MemLog->setTabStopDistance(MemLog->fontMetrics().horizontalAdvance(' ') * 2);
  // Shows the log as it is when the dialog is built; SendReport reads it again.
  MemLog->setPlainText(QString::fromStdString(TDebugHelper::GetLogText()));
  log->addWidget(MemLog, 1);
  parts->addLayout(log, 1);
  layout->addLayout(parts, 1);
  // Unticking a part also hides its preview, so what is visible matches what will be sent.
  connect(ChkScreenshot, &QCheckBox::toggled, ImgScreenshot, &QWidget::setVisible);
  connect(ChkLog, &QCheckBox::toggled, MemLog, &QWidget::setVisible);

  lblSendError = new QLabel(this);
  lblSendError->setObjectName("lblSendError");
  lblSendError->setWordWrap(true);
  lblSendError->setStyleSheet("color: red;");
  lblSendError->hide();
  layout->addWidget(lblSendError);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKBtn = new QPushButton("Send Report", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, Guarded([this] {
            if (SendReport()) accept();
          }));
  buttons->addWidget(OKBtn);
  CancelBtn = new QPushButton("Close", this);
  CancelBtn->setObjectName("CancelBtn");
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
}

void TExceptionReportDlg::SetScreenshot(const std::string& fileName) {
  FScreenshotFile = fileName;
  QPixmap picture;
  if (!fileName.empty()) picture.load(QString::fromStdString(fileName));
  // Scaled to fit 220 by 160 without distortion: a picture of 1920 by 1080 becomes about 220 by
  // 123. A null pixmap clears the preview.
  ImgScreenshot->setPixmap(picture.isNull() ? QPixmap()
                                            : picture.scaled(ImgScreenshot->minimumSize(), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));
  // With no file there is nothing to include, so the box is unticked.
  ChkScreenshot->setChecked(!fileName.empty());
}

void TExceptionReportDlg::PrepareHint(const std::string& text) {
  FMessage = text;
  // Hidden first, since an earlier message may have shown it.
  LblLink->hide();
  std::string shown = text;
  // Replaces technical messages with a short one for display; the first match wins. The first two
  // test the start of the text, the others look anywhere in it, so "Access violation at 0" shows
  // as "Memory Error". The full text still goes into the report.
  if (text.rfind("Assertion failure", 0) == 0)
    shown = "Assertion failure";
  else if (text.rfind("Access violation", 0) == 0)
    shown = "Memory Error";
  else if (text.find("UniDAC") != std::string::npos)
    shown = "Database Error";
  else if (text.find("Cannot load client library") != std::string::npos && text.find("libmongoc") != std::string::npos) {
    shown = text + "\r\n\r\nYou need to install the MongoDB C Driver.";
    LblLink->setText("https://www.mongodb.com/docs/languages/c/c-driver/current/libmongoc/tutorials/obtaining-libraries/");
    LblLink->show();
  }
  memMessage->setPlainText(QString::fromStdString(shown));
  const std::string info = SystemInfo();
  // Holds the fixed part of the report; the screenshot and the log are added at sending, when the
  // check boxes have their final state. The full message goes in twice, alone and together with
  // the system details.
  FFields = {{"app_name", TProductInfo::Name},
             {"os_version", GetOSName()},
             {"app_version", TProductInfo::FullVersion()},
             {"info", "Exception: " + text + "\r\n\r\nSystem Info: " + info},
             {"msg", text}};
  lblSystemInfo->setText("System Info: " + QString::fromStdString(info));
}

void TExceptionReportDlg::SetHint(const std::string& text) {
  PrepareHint(text);
  // Returns when the user has closed the dialog.
  exec();
}

bool TExceptionReportDlg::SendReport() {
  // Returns false so that the callers can show the reason and leave in one statement.
  auto failed = [this](const std::string& why) {
    lblSendError->setText(QString::fromStdString("The report could not be sent: " + why));
    lblSendError->show();
    return false;
  };
  const std::string url = TProductInfo::ServicePage("report_exception.php");
  if (url.empty()) return failed("there is no report service to send it to.");
  // A copy, so that a second try after a failure does not add the screenshot and log twice.
  std::vector<std::pair<std::string, std::string>> fields = FFields;
  fields.emplace_back("screenshot", ChkScreenshot->isChecked() ? FScreenshotFile : std::string());
  const bool withLog = ChkLog->isChecked();
  // Read again rather than taken from the memo, so entries written since the dialog opened are
  // included.
  fields.emplace_back("log", withLog ? TDebugHelper::GetLogText() : std::string());
  std::vector<THttpFormField> form;
  std::vector<THttpFilePart> files;
  for (const auto& [name, value] : fields) {
    // An unticked part has an empty value and is left out of the request altogether.
    if (value.empty()) continue;
    if (IsFilePart(name))
      files.push_back({name, value, "image/jpeg"});
    else
      form.emplace_back(name, value);
  }
  try {
    THttpClient client;
    client.ConnectTimeoutMs = TProductInfo::ServiceTimeoutMs;
    client.TimeoutMs = 4 * TProductInfo::ServiceTimeoutMs;
    // Plain form fields can not carry a file, so the multipart form is used once there is one.
    if (files.empty())
      client.FormPost(url, form, nullptr, {200});
    else
      client.MultipartPost(url, form, files, nullptr, {200});
  } catch (const std::exception& e) {
    // Leaves before the log is cleared, so it is still there for the next try.
    return failed(e.what());
  }
  // The log goes only once the service has it.
  if (withLog) TDebugHelper::Clear();
  lblSendError->hide();
  FSent = true;
  return true;
}

void TExceptionReportDlg::ShowReport(const std::string& text) {
  // The name is fixed, so a new report overwrites the picture of the last one.
  const std::string file = GetAppDataDir() + "screenshot.jpg";
  // Taken before the dialog exists, so it shows the program and not this window.
  const bool saved = SaveScreenshot(file);
  QThread::msleep(300);
  TExceptionReportDlg dlg;
  // A failed capture passes an empty name, and the report goes without a picture.
  dlg.SetScreenshot(saved ? file : std::string());
  dlg.SetHint(text);
  // Sent stays true after the dialog closes, which tells a delivered report from one the user
  // closed.
  if (dlg.Sent()) TInteraction::Current().ShowMessage("Thanks for your report.");
}
