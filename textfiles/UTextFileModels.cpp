/*
 * Registers a maker that answers folder source choices with a new TFolderChoiceOptions model.
 */
#include "UTextFileModels.h"

#include "UConvertSessionObjectFactory.h"
#include "UFolderChoiceOptions.h"

void RegisterTextFileModels() {
  TConvertSessionObjectFactory::RegisterSourceSetChoiceMaker(TSourceSetChoiceKind::Folder,
                                                             [] { return NewModel<TFolderChoiceOptions>(); });
}
