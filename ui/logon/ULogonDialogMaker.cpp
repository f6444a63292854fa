/*
 * Wraps the MySQL logon form so that the widget is built by the first call that needs it; other
 * kinds get null. The tunnel and the option are kept in the wrapper and handed over at that
 * moment, so both have to be set before the first SetConnection, SetMode or ShowModal.
 */
#include "ULogonDialogMaker.h"

#include <QApplication>
#include <QPointer>

#include "UDBKind.h"
#include "UMysqlLogonForm.h"

namespace {

class TLazyLogonDialog : public TDBLogonDialog {
public:
  // Deletes null harmlessly when the form has already gone at quit.
  ~TLazyLogonDialog() override { delete FForm.data(); }
  void SetTunnel(TSSHConnection* tunnel) override { FTunnel = tunnel; }
  void SetLogonOption(TDBLogonOption* option) override { FOption = option; }
  void SetConnection(TUniConnection* connection) override { Form().SetConnection(connection); }
  void SetMode(int mode) override { Form().SetMode(mode); }
  // Asking whether the dialog shows must not build it, so no form means false.
  bool IsShowing() const override { return FForm && FForm->IsShowing(); }
  void BringToFront() override {
    if (FForm) FForm->BringToFront();
  }
  void ShowModal() override { Form().ShowModal(); }

private:
  TMysqlLogonForm& Form() {
    if (!FForm) {
      FForm = new TMysqlLogonForm;
      FForm->SetTunnel(FTunnel);
      FForm->SetLogonOption(FOption);
      // The form must not outlive the library's application object.
      QPointer<TMysqlLogonForm> form = FForm;
      // The handler captures its own QPointer and not the wrapper, so it works after the wrapper
      // is destroyed and finds null if the form is gone.
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, [form] { delete form.data(); });
    }
    return *FForm;
  }

  TSSHConnection* FTunnel = nullptr;
  TDBLogonOption* FOption = nullptr;
  QPointer<TMysqlLogonForm> FForm;
};

}  // namespace

std::unique_ptr<TDBLogonDialog> MakeLogonDialog(const std::string& typeName) {
  if (DBKindOf(typeName) == TDBKind::MySQL) return std::make_unique<TLazyLogonDialog>();
  return nullptr;
}
