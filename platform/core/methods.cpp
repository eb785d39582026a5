/*
 * Lets components be called by operation name with one loosely typed argument. callMethod looks up
 * the table of the target's dynamic type, findOp walks from that table through its bases, and the
 * stored Call converts the argument with an argTo overload before the member function sees it. An
 * argTo returns false when a value does not fit. Tables, class names and declared names sit in
 * function-local statics shared by the program, so a class must have registered its table before
 * its operations resolve.
 */
#include "platform/core/methods.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/core/classes.h"
#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/log/log.h"

namespace pf {
namespace {

// Built on first use, so a registration made during static initialisation finds a constructed map
// whatever the order of the files.
std::unordered_map<const std::type_info*, const MethodTable*>& tables() {
    static std::unordered_map<const std::type_info*, const MethodTable*> t;
    return t;
}

bool parseInt(const std::string& s, int32_t& out) {
    // Tolerant: surrounding blanks allowed, a leading '+' accepted.
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    size_t e = s.find_last_not_of(" \t\r\n");
    const char* first = s.data() + b;
    const char* last = s.data() + e + 1;
    // One sign only: from_chars would take the '-' of "+-3".
    if (*first == '+' && ++first != last && *first == '-') return false;
    // The whole trimmed text has to be the number: " +42 " gives 42, while "12x" stops at the x
    // and is refused. Overflow and a lone "+" are reported through r.ec.
    auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
}

}  // namespace

std::string argText(const Arg& a) {
    struct V {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return fmt::format("{}", v); }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(GameObject* v) const { return v ? v->name : "null"; }
    };
    return std::visit(V{}, a);
}

bool argTo(const Arg& a, int32_t& out) {
    if (auto* i = std::get_if<int32_t>(&a)) return out = *i, true;
    if (auto* f = std::get_if<float>(&a)) {
        // Converting a float outside the int range (or NaN) is undefined; such a number is refused.
        if (!(*f >= -2147483648.0f && *f < 2147483648.0f)) return false;
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return out = static_cast<int32_t>(*f), true;
    }
    if (auto* b = std::get_if<bool>(&a)) return out = *b ? 1 : 0, true;
    if (auto* s = std::get_if<std::string>(&a)) return parseInt(*s, out);
    return false;
}

bool argTo(const Arg& a, float& out) {
    if (auto* f = std::get_if<float>(&a)) return out = *f, true;
    if (auto* i = std::get_if<int32_t>(&a)) return out = static_cast<float>(*i), true;
    if (auto* s = std::get_if<std::string>(&a)) {
        try {
            size_t used = 0;
            // stof throws when the text does not start with a number or the value is out of range;
            // the catch turns both into a refusal.
            out = std::stof(*s, &used);
            // Texts come from data: "nan" and "inf" are not numbers a receiver can use.
            return used > 0 && std::isfinite(out);
        } catch (...) {
            return false;
        }
    }
    return false;
}

bool argTo(const Arg& a, bool& out) {
    if (auto* b = std::get_if<bool>(&a)) return out = *b, true;
    if (auto* i = std::get_if<int32_t>(&a)) return out = *i != 0, true;
    if (auto* s = std::get_if<std::string>(&a)) {
        if (*s == "true" || *s == "True" || *s == "1") return out = true, true;
        if (*s == "false" || *s == "False" || *s == "0") return out = false, true;
    }
    return false;
}

// Numbers and bools are accepted as their argText form, so 5 arrives as "5". An absent argument
// and an object are refused, although argText could print them.
bool argTo(const Arg& a, std::string& out) {
    if (std::holds_alternative<std::monostate>(a) || std::holds_alternative<GameObject*>(a)) return false;
    out = argText(a);
    return true;
}

bool argTo(const Arg& a, GameObject*& out) {
    if (auto* g = std::get_if<GameObject*>(&a)) return out = *g, true;
    // A call made without an argument reaches an object parameter as null instead of being
    // refused.
    if (std::holds_alternative<std::monostate>(a)) return out = nullptr, true;
    return false;
}

// The nearest table wins, so an operation of a derived class hides one of the same name in its
// base tables. The result points into a map node and holds as long as that table does.
const MethodTable::Op* MethodTable::findOp(std::string_view name) const {
    for (const MethodTable* t = this; t; t = t->base_) {
        auto it = t->calls_.find(name);
        if (it != t->calls_.end()) return &it->second;
    }
    return nullptr;
}

const MethodTable::Call* MethodTable::find(std::string_view name) const {
    const Op* op = findOp(name);
    return op ? &op->call : nullptr;
}

MethodTable::Accepts MethodTable::accepts(std::string_view name) const {
    const Op* op = findOp(name);
    return op ? op->accepts : nullptr;
}

const MethodTable* methodTableFor(const std::type_info& type) {
    auto it = tables().find(&type);
    return it == tables().end() ? nullptr : it->second;
}

void registerMethodTable(const std::type_info& type, const MethodTable* table) {
    // Only the pointer is kept, so the table must outlive its use here; registering a type again
    // replaces its table.
    tables()[&type] = table;
    // A table names its class; a class registered by hand under its own name keeps it.
    if (!registeredClassName(type)) registerClassName(type, table->className());
}

namespace {
std::unordered_map<const std::type_info*, std::string>& classNames() {
    static std::unordered_map<const std::type_info*, std::string> n;
    return n;
}
}  // namespace

bool registerClassName(const std::type_info& type, std::string_view name) {
    // try_emplace leaves an existing entry alone: the first name stays, repeating it succeeds, and
    // a different one is logged and refused.
    auto [it, added] = classNames().try_emplace(&type, name);
    if (added || it->second == name) return true;
    log::error("classes: {} is registered as \"{}\"; \"{}\" refused", readableTypeName(type), it->second, name);
    return false;
}

const std::string* registeredClassName(const std::type_info& type) {
    auto it = classNames().find(&type);
    return it == classNames().end() ? nullptr : &it->second;
}

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    const char* raw = type.name();
    char* dem = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string s = status == 0 && dem ? dem : raw;
    // The demangled buffer comes from malloc and `s` already holds a copy; free accepts the null
    // left by a failed demangling.
    std::free(dem);
    size_t colon = s.rfind("::");
    return colon == std::string::npos ? s : s.substr(colon + 2);
}

namespace {
std::vector<DeclaredMethodName>& declared() {
    static std::vector<DeclaredMethodName> d;
    return d;
}
}  // namespace

void MethodName::declare(const std::type_info& receiver, const std::string& name) {
    declared().push_back({&receiver, name});
}

const std::vector<DeclaredMethodName>& declaredMethodNames() {
    return declared();
}

namespace detail {
void reportBadArg(const std::string& cls, const std::string& name, const Arg& a) {
    (void)cls;
    log::error("named call {}: argument \"{}\" does not fit its parameter", name, argText(a));
}
}  // namespace detail

// typeid on the reference gives the dynamic type, and the lookup is exact. A subclass without a
// table of its own finds nothing, even if its base class has one.
static const MethodTable::Call* lookup(const Component& c, std::string_view name) {
    const MethodTable* t = methodTableFor(typeid(c));
    return t ? t->find(name) : nullptr;
}

bool hasMethod(const Component& target, std::string_view name) {
    return lookup(target, name) != nullptr;
}

// True means that the name was found, not that the member function ran: an entry built by Methods
// logs an argument that does not fit and returns without calling it.
bool callMethod(Component& target, std::string_view name, const Arg& arg) {
    const MethodTable::Call* call = lookup(target, name);
    if (!call) {
        log::error("{} has no operation \"{}\"", target.typeName(), name);
        return false;
    }
    (*call)(target, arg);
    return true;
}

}  // namespace pf
