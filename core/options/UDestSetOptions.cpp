/*
 * Creates the current destination during construction, keyed by the DestType member since the
 * parameter was moved from.
 */
#include "UDestSetOptions.h"

#include "UConvertSessionObjectFactory.h"

TDestSetOptions::TDestSetOptions(TConvertSessionObjectFactory& factory, std::string destType)
    : DestType(std::move(destType)), FCurrentDest(factory.NewDestOptions(DestType)) {}

TDestSetOptions::~TDestSetOptions() = default;
