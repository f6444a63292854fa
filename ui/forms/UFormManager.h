// What the main window asks of the manager of its child forms.
#pragma once

class TFormManager {
public:
  virtual ~TFormManager() = default;
  // Makes the form of that index the active one.
  virtual void ActivateForm(int index) = 0;
  virtual int FormCount() const = 0;
  // Frees every form.
  virtual void CloseAll() = 0;
};
