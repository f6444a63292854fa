// What the main window asks of the manager of its child forms.
#pragma once

class TFormManager {
public:
  virtual ~TFormManager() = default;
  // Makes the form of that index the active one.
  virtual void ActivateForm(int index) = 0;
  virtual int FormCount() const = 0;
  // Closes and frees every form that agrees to close; a form busy running
  // refuses (it is asked to stop) and keeps its place. True when no form is
  // left.
  virtual bool CloseAll() = 0;
};
