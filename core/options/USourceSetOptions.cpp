/*
 * Creates the set's one source object along with the set and destroys it with it.
 */
#include "USourceSetOptions.h"

#include "UConvertSessionObjectFactory.h"

// The factory gets the member SourceType because the parameter has already been moved from, so
// SourceType must stay declared before FCurrentSource.
TSourceSetOptions::TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType)
    : SourceType(std::move(sourceType)), FCurrentSource(factory.NewSourceOptions(SourceType)) {}

TSourceSetOptions::~TSourceSetOptions() = default;
