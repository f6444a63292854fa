// What the database logon needs from its logon dialog. The interface layer
// implements it and registers a maker as AppSlots().LogonDialogMaker;
// without one (command-line runs) a logon has no dialog.
#pragma once

class TDBLogonOption;
class TSSHConnection;
class TUniConnection;

class TDBLogonDialog {
public:
  virtual ~TDBLogonDialog() = default;
  // The tunnel and the settings the dialog uses; it owns neither.
  virtual void SetTunnel(TSSHConnection* tunnel) = 0;
  virtual void SetLogonOption(TDBLogonOption* option) = 0;
  // Gives the connection and fills the controls from it.
  virtual void SetConnection(TUniConnection* connection) = 0;
  // 1: logon mode (its caption and a "Connect" button).
  virtual void SetMode(int mode) = 0;
  // Visible or showing modally.
  virtual bool IsShowing() const = 0;
  virtual void BringToFront() = 0;
  // Shows the dialog modally; returns when it closes. The dialog validates,
  // opens the tunnel when asked, connects and saves the recent logon.
  virtual void ShowModal() = 0;
};
