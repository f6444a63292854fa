// Publishes the models of this layer that the session object factory makes
// by class name ("TFolderChoiceOptions"). Start-up calls it once, before the
// first session is made.
#pragma once

void RegisterTextFileModels();
