#include "UTextFileModels.h"

#include "UConvertSessionObjectFactory.h"
#include "UFolderChoiceOptions.h"

void RegisterTextFileModels() {
  TConvertSessionObjectFactory::RegisterSourceSetChoiceMaker("TFolderChoiceOptions",
                                                             [] { return NewModel<TFolderChoiceOptions>(); });
}
