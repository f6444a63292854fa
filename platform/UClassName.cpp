/*
 * Demangles a run-time type name and cuts it down to the bare class name.
 */
#include "UClassName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  std::string result = (status == 0 && name) ? std::string(name.get()) : std::string(type.name());
  // Drop namespaces and template arguments a test helper may carry.
  const size_t lt = result.find('<');
  // Arguments go first, since they may hold "::" themselves: "a::TB<c::D>" becomes "a::TB", then
  // "TB".
  if (lt != std::string::npos) result.erase(lt);
  const size_t colon = result.rfind("::");
  if (colon != std::string::npos) result.erase(0, colon + 2);
  return result;
}
