// Registers the makers of this product's wizard pages with the session
// object factory's page registry (UWizardPageMakers.h). The interface calls
// it once when it starts.
#pragma once

void RegisterWizardPages();
