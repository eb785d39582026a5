#pragma once
// Named operations per component class: UI bindings with a constant argument,
// animation events, delayed calls by name and messages sent to objects all resolve
// names here. A table registers its class when it is built. The game builds its tables in a
// function its folder's start-up registration calls (see classes.h), at the top of the class's
// .cpp:
//
//   void registerDoorOperations() {
//       static const pf::Methods<Door> kMethods{"Door", {
//           {"Open", &Door::Open},
//           {"Lock", &Door::Lock}}};
//   }
//
// An engine class may keep a static table in the file that defines its out-of-line virtual
// members: that file holds the class's vtable, so it is linked wherever the class is used.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

namespace pf {

class Component;
class GameObject;

// The optional argument of a named call.
using Arg = std::variant<std::monostate, int32_t, float, bool, std::string, GameObject*>;

std::string argText(const Arg& a);

// Conversions a named call makes to reach the receiver's parameter type.
// A number converts to an int parameter (truncated toward zero) when it is in the int range; a
// text converts to a float parameter when it reads as a finite number.
bool argTo(const Arg& a, int32_t& out);
bool argTo(const Arg& a, float& out);
bool argTo(const Arg& a, bool& out);
bool argTo(const Arg& a, std::string& out);
bool argTo(const Arg& a, GameObject*& out);

class MethodTable {
public:
    using Call = std::function<void(Component&, const Arg&)>;
    // Whether an argument converts to the operation's parameter (a check that calls nothing).
    using Accepts = bool (*)(const Arg&);

    MethodTable(std::string className, const MethodTable* base) : className_(std::move(className)), base_(base) {}
    const Call* find(std::string_view name) const;
    Accepts accepts(std::string_view name) const;  // nullptr when the name is unknown
    const std::string& className() const { return className_; }
    void add(std::string name, Call call, Accepts fits) { calls_.emplace(std::move(name), Op{std::move(call), fits}); }

private:
    struct Op {
        Call call;
        Accepts accepts;
    };
    const Op* findOp(std::string_view name) const;

    std::string className_;
    const MethodTable* base_;
    std::map<std::string, Op, std::less<>> calls_;
};

// Tables are keyed by the address of the class's type_info, not by std::type_index: with
// libstdc++ two classes of one name in anonymous namespaces of different files compare equal
// by type_index under clang, while their type_info objects stay two.
const MethodTable* methodTableFor(const std::type_info& type);
void registerMethodTable(const std::type_info& type, const MethodTable* table);
// The class name without namespaces, for logs and reports.
std::string readableTypeName(const std::type_info& type);

// The name of an operation as code passes it to delayed calls and messages. A constant made
// with `of<T>` is declared once beside the class that uses it and recorded with the class whose
// table must have the name, so that a test resolves every declaration without running the code
// path. Names that come from data (scripts, animation assets) use `fromData` and are checked
// where that data is.
class MethodName {
public:
    template <class T>
    static MethodName of(std::string name) {
        declare(typeid(T), name);
        return MethodName(std::move(name));
    }
    static MethodName fromData(std::string name) { return MethodName(std::move(name)); }
    const std::string& str() const { return name_; }

private:
    explicit MethodName(std::string name) : name_(std::move(name)) {}
    static void declare(const std::type_info& receiver, const std::string& name);
    std::string name_;
};

struct DeclaredMethodName {
    const std::type_info* receiver;
    std::string name;
};
// Every `MethodName::of` so far, in static-initialisation order.
const std::vector<DeclaredMethodName>& declaredMethodNames();

namespace detail {
void reportBadArg(const std::string& cls, const std::string& name, const Arg& a);

template <class P>
using Param = std::remove_cvref_t<P>;
}  // namespace detail

template <class T>
class Methods {
public:
    struct Entry {
        std::string name;
        MethodTable::Call call;

        MethodTable::Accepts accepts = [](const Arg&) { return true; };  // no parameter: the argument is unused

        Entry(std::string n, void (T::*fn)()) : name(std::move(n)) {
            call = [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); };
        }
        template <class P>
        Entry(std::string n, void (T::*fn)(P)) : name(std::move(n)) {
            call = [fn, nm = name](Component& c, const Arg& a) {
                detail::Param<P> v{};
                if (!argTo(a, v)) {
                    detail::reportBadArg(typeid(T).name(), nm, a);
                    return;
                }
                (static_cast<T&>(c).*fn)(v);
            };
            accepts = [](const Arg& a) {
                detail::Param<P> v{};
                return argTo(a, v);
            };
        }
        // Operations that return something (a named call ignores the result).
        template <class R>
        requires(!std::is_void_v<R>) Entry(std::string n, R (T::*fn)()) : name(std::move(n)) {
            call = [fn](Component& c, const Arg&) { (void)(static_cast<T&>(c).*fn)(); };
        }
    };

    Methods(std::string className, std::initializer_list<Entry> entries, const MethodTable* base = nullptr)
        : table_(std::move(className), base) {
        for (const auto& e : entries) table_.add(e.name, e.call, e.accepts);
        registerMethodTable(typeid(T), &table_);
    }
    const MethodTable& table() const { return table_; }

private:
    MethodTable table_;
};

// Calls the named operation on a component. Unknown names are logged.
bool callMethod(Component& target, std::string_view name, const Arg& arg = {});
bool hasMethod(const Component& target, std::string_view name);

}  // namespace pf
