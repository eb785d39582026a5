/*
 * Looks up the names held by a world's live objects, or given in a list, in the engine's own
 * tables, and collects a line of text for each miss rather than stopping at the first. The world
 * checks share one shape: skip destroyed objects and components, build a prefix from the scene and
 * pathOf, then test what is left. UI bindings and animation events both end at a class's
 * MethodTable, whose accepts entry answers two questions in one lookup: whether the operation
 * exists and whether the argument fits. No operation is run on the way, so the checks can share
 * one world in any order.
 */
#include "tests/support/name_check.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "platform/anim/anim.h"
#include "platform/core/classes.h"
#include "platform/physics/physics.h"
#include "platform/ui/paint.h"
#include "platform/ui/ui.h"

namespace testing_support {
namespace {

std::string pathOf(const pf::GameObject& go) {
    std::string path = go.name;
    // Climbs from the object to its root, putting each parent's name in front: a Button in a Panel
    // in a Canvas reads "Canvas/Panel/Button". A root object has no parent and gives its bare
    // name.
    for (const pf::Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

// Why a call of `method` with `arg` on `target` would not run, or "" when it would.
std::string whyNot(const pf::Component& target, const std::string& method, const pf::Arg& arg) {
    // typeid of a reference to a polymorphic object names the object's own class, so the table is
    // not looked up for pf::Component. A class without a table and a table without the operation
    // both leave accepts null and share one message.
    const pf::MethodTable* table = pf::methodTableFor(typeid(target));
    pf::MethodTable::Accepts accepts = table ? table->accepts(method) : nullptr;
    if (!accepts) return fmt::format("{} has no operation \"{}\"", target.typeName(), method);
    if (!accepts(arg))
        return fmt::format("argument \"{}\" does not fit {}.{}", pf::argText(arg), target.typeName(), method);
    return {};
}

void checkBindings(const pf::Component& widget, std::vector<std::string>& out, const std::string& where) {
    for (const pf::ui::UiEventField& event : pf::ui::uiEventsOf(widget)) {
        for (const pf::ui::UiBinding& b : event.bindings(widget)) {
            std::string what = fmt::format("{}.{} \"{}\"", widget.typeName(), event.name, b.method);
            const pf::Component* target = b.target.get();
            // whyNot takes a reference, so a missing target has to be reported before it is
            // dereferenced. The loop then goes on, and the event's other bindings are still
            // checked.
            if (!target) {
                out.push_back(fmt::format("{}: {} is bound to a missing target", where, what));
                continue;
            }
            // With passValue the operation receives the widget's value, so event.value is tested
            // in its place; otherwise the constant stored in the binding is.
            std::string why = whyNot(*target, b.method, b.passValue ? event.value : b.arg);
            if (!why.empty()) out.push_back(fmt::format("{}: {}: {}", where, what, why));
        }
    }
}

// As the engine dispatches an event: to every component of the object that has the operation.
void checkEvents(const pf::Animator& animator, std::vector<std::string>& out, const std::string& where) {
    const auto& controller = animator.runtimeController();
    // A missing controller is a finding of its own, and returning here keeps the loops below from
    // reading through null.
    if (!controller) {
        out.push_back(fmt::format("{}: Animator has no controller", where));
        return;
    }
    const auto& components = animator.gameObject().components();
    for (const pf::AnimLayerDef& layer : controller->layers())
        for (const pf::AnimStateDef& state : layer.states)
            for (const pf::AnimEventDef& event : state.events) {
                std::string what = fmt::format("event \"{}\" of state \"{}\" in controller \"{}\"", event.function,
                                               state.name, controller->name());
                // Counts the components that have the operation, whether or not the argument fits.
                // With two such components of which one refuses the argument, there is one line
                // about the argument and none about a missing receiver.
                int receivers = 0;
                for (const auto& c : components) {
                    if (c->isDestroyed()) continue;
                    const pf::Component& component = *c;  // typeid of the object, not of an expression
                    const pf::MethodTable* table = pf::methodTableFor(typeid(component));
                    pf::MethodTable::Accepts accepts = table ? table->accepts(event.function) : nullptr;
                    if (!accepts) continue;
                    ++receivers;
                    if (!accepts(event.arg))
                        out.push_back(fmt::format("{}: {}: argument \"{}\" does not fit {}.{}", where, what,
                                                  pf::argText(event.arg), c->typeName(), event.function));
                }
                if (receivers == 0) out.push_back(fmt::format("{}: {} has no receiver on the object", where, what));
            }
}

// The engine's classes need no registration; the game's (also a test's own) do.
bool isEngineClass(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must go back through free, and only
    // after the prefix has been compared. On failure it returns null, which the test guards
    // against and free accepts. Nested namespaces count too: pf::ui::Image starts with "pf::".
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    bool engine = status == 0 && name && std::string_view(name).starts_with("pf::");
    std::free(name);
    return engine;
}

bool isRegistered(const pf::Component& c) {
    const std::type_info& type = typeid(c);
    return isEngineClass(type) || pf::registeredClassName(type);
}

}  // namespace

std::vector<std::string> unregisteredClasses(const pf::World& world, const std::string& scene) {
    std::vector<std::string> out;
    for (const auto& go : world.objects()) {
        if (go->isDestroyed()) continue;
        const std::string where = fmt::format("{}: {}", scene, pathOf(*go));
        for (const auto& c : go->components()) {
            if (c->isDestroyed()) continue;
            if (!isRegistered(*c))
                out.push_back(fmt::format("{}: component {} is not registered", where, c->typeName()));
            // Targets are checked from the widget's side as well, so the line names the binding
            // that needs the class. An unregistered target that is itself in this world therefore
            // shows up once as a component and again for each binding to it. Null targets are
            // passed over here, as checkBindings reports those.
            for (const pf::ui::UiEventField& event : pf::ui::uiEventsOf(*c))
                for (const pf::ui::UiBinding& b : event.bindings(*c))
                    if (const pf::Component* target = b.target.get(); target && !isRegistered(*target))
                        out.push_back(fmt::format("{}: {}.{} \"{}\": target {} is not registered", where, c->typeName(),
                                                  event.name, b.method, target->typeName()));
        }
    }
    return out;
}

std::vector<std::string> unresolvedSceneNames(const pf::World& world, const std::string& scene) {
    std::vector<std::string> out;
    for (const auto& go : world.objects()) {
        if (go->isDestroyed()) continue;
        const std::string where = fmt::format("{}: {}", scene, pathOf(*go));
        if (!pf::Tags::isKnown(go->tag)) out.push_back(fmt::format("{}: unknown tag \"{}\"", where, go->tag));
        if (pf::Layers::layerToName(go->layer).empty())
            out.push_back(fmt::format("{}: layer {} has no name", where, go->layer));
        for (const auto& c : go->components()) {
            if (c->isDestroyed()) continue;
            checkBindings(*c, out, where);
            // Bindings are looked for on each component, while events are checked only from an
            // Animator, since its controller holds them.
            if (const auto* animator = dynamic_cast<const pf::Animator*>(c.get())) checkEvents(*animator, out, where);
        }
    }
    return out;
}

std::vector<std::string> unresolvedSpriteNames(const pf::World& world, const std::string& scene) {
    std::vector<std::string> out;
    // Names go to spriteExists as they stand, empty ones included, so that function alone decides
    // whether an unset sprite counts as missing.
    auto check = [&](const pf::GameObject& go, const char* what, const std::string& name) {
        if (!pf::ui::spriteExists(name))
            out.push_back(fmt::format("{}: {}: {} \"{}\" has no picture", scene, pathOf(go), what, name));
    };
    for (const auto& go : world.objects()) {
        if (go->isDestroyed()) continue;
        for (const auto& c : go->components()) {
            if (c->isDestroyed()) continue;
            if (const auto* image = dynamic_cast<const pf::ui::Image*>(c.get())) check(*go, "sprite", image->sprite);
            // Not an else branch: an object can carry both an Image and a Button, and then up to
            // three lines may come from it.
            if (const auto* button = dynamic_cast<const pf::ui::Button*>(c.get())) {
                check(*go, "normal sprite", button->normalSprite);
                check(*go, "pressed sprite", button->pressedSprite);
            }
        }
    }
    return out;
}

std::vector<std::string> unresolvedMethodNames(const std::vector<pf::DeclaredMethodName>& declared) {
    std::vector<std::string> out;
    for (const pf::DeclaredMethodName& d : declared) {
        const pf::MethodTable* table = pf::methodTableFor(*d.receiver);
        // Only the operation's existence is tested, as a declared name comes without an argument.
        // A name declared twice for one class gives its line twice.
        if (!table || !table->find(d.name))
            out.push_back(fmt::format("{} has no operation \"{}\"", pf::readableTypeName(*d.receiver), d.name));
    }
    return out;
}

std::vector<std::string> unresolvedSceneLoads(const std::vector<std::string>& declared,
                                              const pf::SceneRegistry& registry,
                                              const std::vector<std::string>& notBuiltYet) {
    std::vector<std::string> out;
    for (const std::string& name : declared) {
        // A name passes if either list knows it, so a scene that has joined the registry may still
        // stand in notBuiltYet without being reported.
        bool pending = std::find(notBuiltYet.begin(), notBuiltYet.end(), name) != notBuiltYet.end();
        if (!registry.find(name) && !pending)
            out.push_back(fmt::format("scene \"{}\" is loaded but not in the build list", name));
    }
    return out;
}

}  // namespace testing_support
