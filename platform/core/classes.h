#pragma once
// The game's classes as the engine meets them by type: the components its scenes add and the
// targets of their bindings. Each game folder registers its classes (and builds their
// named-operation tables) from one function the program calls at start-up, not from static
// objects: a file of a static library that nothing calls into is never linked, so its static
// initialiser never runs and its table is silently missing.
#include <string>
#include <string_view>
#include <typeinfo>

namespace pf {

// Registering a class again under the same name changes nothing; another name for a class
// already registered is refused with an error.
bool registerClassName(const std::type_info& type, std::string_view name);
template <class T>
bool registerClass(std::string_view name) {
    return registerClassName(typeid(T), name);
}
// The name the class was registered under, or null. A class with a named-operation table is
// registered under the table's name.
const std::string* registeredClassName(const std::type_info& type);

}  // namespace pf
