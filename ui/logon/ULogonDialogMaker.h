// The logon dialog a database side's logon gets from the interface. The
// logon is made with the application object, before the interface library
// runs, so the dialog is made when it is first used and goes when the
// message loop ends.
#pragma once

#include <memory>
#include <string>

class TDBLogonDialog;

// The dialog of a kind (MySQL), or null for a kind without one.
std::unique_ptr<TDBLogonDialog> MakeLogonDialog(const std::string& typeName);
