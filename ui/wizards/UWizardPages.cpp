#include "UWizardPages.h"

#include "UWizardPageMakers.h"

void RegisterWizardPages() {}
