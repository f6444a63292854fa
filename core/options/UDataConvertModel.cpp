#include "UDataConvertModel.h"

#include "UClassName.h"

std::string TDataConvertModel::Describe() const { return "DataConvertModel class " + ClassNameOf(*this); }
