// The form manager of the conversion products' main window: the tabbed
// child forms and the log viewer.
#pragma once

#include "UMDIFormManager.h"

class TConvertFormManager : public TMDIFormManager {
public:
  using TMDIFormManager::TMDIFormManager;

  // Shows the whole debug memory log, as it is at this moment, in a modal
  // log viewer centred on the owner form.
  void ShowLogViewer();
};
