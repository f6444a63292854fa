/*
 * Takes the count from the source set, which must be assigned first.
 */
#include "UItemMapOptions.h"

#include "USourceSetOptions.h"

int TItemMapOptions::GetItemCount() const { return FSourceSet->GetItemCount(); }
