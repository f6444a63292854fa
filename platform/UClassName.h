// The class name of an object as the program writes it in debug lines
// ("TTxtReader"), taken from the run-time type information.
#pragma once

#include <string>
#include <typeinfo>

std::string ClassNameOf(const std::type_info& type);

template <class T>
std::string ClassNameOf(const T& object) {
  return ClassNameOf(typeid(object));
}
