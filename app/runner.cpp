/*
 * Carries out a parsed session script against a running engine and writes what the script asks to
 * see as text lines. The run loop hands each command to one dispatcher, which feeds input or
 * changes device state and, for most actions, steps frames so the game can react before the next
 * command. Targets given by name are first turned into screen points and then go through the same
 * press and release path as raw coordinates. A failure stores one message with the script's line
 * number and stops the script; a quit, from the script or the game, ends it as a success.
 */
#include "app/runner.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/ScriptCompanion.h"
#include "companion/AIManager.h"
#include "platform/kits/touch_controls.h"
#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace petapp {
namespace {

// Reads the number at the start of the text and gives 0 when there is none; it reports no error.
float num(const std::string& s) {
    return std::strtof(s.c_str(), nullptr);
}

// Recurses through the children, so one call on a root describes its whole subtree.
nlohmann::json objectJson(pf::GameObject& go) {
    nlohmann::json j;
    j["name"] = go.name;
    j["tag"] = go.tag;
    j["layer"] = go.layer;
    j["active"] = go.activeSelf();
    j["activeInHierarchy"] = go.activeInHierarchy();
    pf::Vec3 p = go.transform().position();
    j["position"] = {p.x, p.y, p.z};
    nlohmann::json comps = nlohmann::json::array();
    for (auto& c : go.components()) {
        // A destroyed component can still be in the list; it is left out because it no longer
        // belongs to the object's state.
        if (c->isDestroyed()) continue;
        nlohmann::json cj;
        cj["type"] = c->typeName();
        cj["enabled"] = c->enabled();
        std::string state = c->dumpState();
        if (!state.empty()) {
            // With exceptions off, bad JSON gives a discarded value instead of throwing. A state
            // of {"hp":3} is therefore nested as an object, while plain text such as "idle now" is
            // kept as a string.
            auto parsed = nlohmann::json::parse(state, nullptr, false);
            cj["state"] = parsed.is_discarded() ? nlohmann::json(state) : parsed;
        }
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    nlohmann::json kids = nlohmann::json::array();
    for (pf::Transform* ch : go.transform().children()) kids.push_back(objectJson(ch->gameObject()));
    j["children"] = std::move(kids);
    return j;
}

}  // namespace

std::string dumpPrefs(pf::Engine& engine) {
    return engine.prefs().dumpJson(-1);
}

std::string dumpScene(pf::Engine& engine) {
    nlohmann::json j;
    j["scene"] = engine.scenes().activeSceneName();
    nlohmann::json roots = nlohmann::json::array();
    for (pf::GameObject* go : engine.world().roots()) roots.push_back(objectJson(*go));
    j["objects"] = std::move(roots);
    // Text is made valid where it enters; a name or state that still is not UTF-8 shows as
    // U+FFFD rather than ending the run.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// nlohmann's default object sorts its keys, so the line starts with dateTime and frame whatever
// the order of the assignments here.
std::string dumpTime(pf::Engine& engine) {
    const pf::GameClock& clock = engine.world().clock();
    nlohmann::json j;
    j["frame"] = clock.frameCount();
    j["time"] = clock.timeAsDouble();
    j["unscaledTime"] = clock.unscaledTimeAsDouble();
    j["realtimeSinceStartup"] = clock.realtimeSinceStartupAsDouble();
    j["timeScale"] = clock.timeScale();
    j["dateTime"] = engine.world().localClock().now().roundTrip();
    return j.dump();
}

std::string dumpUi(pf::Engine& engine) {
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    std::string text = pf::ui::dumpActiveElements(engine.world()).dump(-1, ' ', false, kReplace);
    // The chat's bubbles in order, one line after the elements.
    if (auto* ai = engine.world().findObjectOfType<pet::AIManager>()) {
        nlohmann::json list = nlohmann::json::array();
        // Each inner pair starts with a string, which makes nlohmann build an object with the keys
        // sender and text rather than an array of arrays.
        for (const pet::Message* m : ai->bubbles())
            list.push_back({{"sender", m->fromUser() ? "ME" : "Alpha"}, {"text", m->textMessage}});
        text += "\nbubbles: " + list.dump(-1, ' ', false, kReplace);
    }
    return text;
}

bool Runner::run(const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        if (!exec(c)) return false;
        // Checked after each command, so a quit the game asks for during a "wait" also skips the
        // rest of the script. The result is still true; only a failed command gives false.
        if (quit_ || engine_.device().quitRequested()) {
            quit_ = true;
            break;
        }
    }
    return true;
}

// Returns false so that a command can record its message and leave with a single "return
// fail(...)".
bool Runner::fail(const Command& c, const std::string& why) {
    error_ = fmt::format("line {}: {}", c.line, why);
    return false;
}

void Runner::frame() {
    engine_.stepFrames(1);
}

// Press and release get a frame each; sent in the same frame, the game would have no frame in
// which the finger is down. A tap therefore advances the game by two frames.
void Runner::tapAt(float x, float y) {
    engine_.input().press(x, y);
    frame();
    engine_.input().release(x, y);
    frame();
}

namespace {

// Gives the point where the main camera sees the object, or nothing with the reason in why. It
// doesn't check that the point lies within the screen.
std::optional<pf::Vec2> objectOnScreen(pf::World& world, const std::string& name, std::string& why) {
    pf::GameObject* go = world.find(name);
    if (!go) {
        why = fmt::format("no active scene object named \"{}\"", name);
        return std::nullopt;
    }
    pf::Camera* cam = pf::Camera::main();
    if (!cam) {
        why = "there is no main camera";
        return std::nullopt;
    }
    pf::Vec3 centre = go->transform().position();
    // The collider's centre is preferred because an object's origin may lie away from the part
    // that reacts to touch, for example at its feet.
    if (auto* col = go->get<pf::Collider>()) centre = col->bounds().center;
    const pf::Vec3 sp = cam->worldToScreenPoint(centre);
    // z is the depth in front of the camera. At or behind it, x and y do not describe a visible
    // place.
    if (sp.z <= 0) {
        why = fmt::format("\"{}\" is behind the camera", name);
        return std::nullopt;
    }
    return pf::Vec2{sp.x, sp.y};
}

}  // namespace

// Reads one point and moves at past it: one argument for "ui:" or "object:", two for plain
// coordinates. For the arguments 0.5 ui:Start 300 400, at goes from 1 to 2 and then to 4. A plain
// x must have its y right after it.
std::optional<pf::Vec2> Runner::pointArg(const std::vector<std::string>& args, size_t& at, std::string& why) {
    const std::string& a = args[at];
    if (a.starts_with("ui:")) {
        ++at;
        auto centre = pf::ui::elementCenter(engine_.world(), a.substr(3));
        if (!centre) why = fmt::format("no active UI element named \"{}\"", a.substr(3));
        return centre;
    }
    if (a.starts_with("object:")) {
        ++at;
        return objectOnScreen(engine_.world(), a.substr(7), why);
    }
    at += 2;
    return pf::Vec2{num(args[at - 2]), num(args[at - 1])};
}

// The mini-games' objects: the `index`-th active object named `name` (creation order), tapped
// where the main camera sees its collider's centre. Kept apart from "touch", which takes the first.
std::string Runner::tapWorldObject(const std::string& name, long index) {
    long seen = 0;
    for (auto& o : engine_.world().objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy() || o->name != name) continue;
        // Counts matches from 0: with index 2 the first two are passed over and the third is
        // tapped. If the loop runs out, seen holds the number of matches for the message.
        if (seen++ < index) continue;
        pf::Camera* cam = pf::Camera::main();
        if (!cam) return "tap object: there is no main camera";
        pf::Vec3 centre = o->transform().position();
        if (auto* col = o->get<pf::Collider>()) centre = col->bounds().center;
        pf::Vec3 sp = cam->worldToScreenPoint(centre);
        if (sp.z <= 0) return fmt::format("tap object: \"{}\" {} is behind the camera", name, index);
        // The tap runs two frames, in which the game may create or destroy objects, so the loop
        // over them must end here and not go on.
        tapAt(sp.x, sp.y);
        return {};
    }
    return fmt::format("tap object: no active scene object \"{}\" number {} (there are {})", name, index, seen);
}

// Runs one command to its end, including the frames it needs. The arguments are read by position
// without counting them, so a command must arrive with those its verb requires. Order matters in
// the chain: "wait web" and "tap object" stand before plain "wait" and "tap", which would
// otherwise read the word as a number.
bool Runner::exec(const Command& c) {
    const std::string& v = c.verb;
    const auto& a = c.args;
    pf::Input& in = engine_.input();
    if (v == "wait" && a[0] == "web") {
        // Until every request is reported and the clients' steps are over (headless pumps
        // finish each request in its frame, so this is a few frames).
        ScriptCompanion& companion = ScriptCompanion::in(engine_.world(), out_);
        // The limit is in unscaled game time, so it is still reached when the game has set its
        // time scale to 0.
        const double limit = engine_.world().clock().unscaledTimeAsDouble() + kWaitWebSeconds;
        auto conversing = [this] {
            // Looked up again on each pass, because a frame can load another scene and with it
            // remove or replace the manager.
            auto* ai = engine_.world().findObjectOfType<pet::AIManager>();
            return ai && ai->busy();
        };
        while (engine_.web().outstanding() > 0 || companion.busy() || conversing()) {
            if (engine_.world().clock().unscaledTimeAsDouble() > limit)
                return fail(c, fmt::format("wait web: still waiting after {} seconds", kWaitWebSeconds));
            frame();
        }
    } else if (v == "chat") {
        // The text is made valid UTF-8 here, before it goes on to the client; "recog" passes its
        // argument unchanged because it is a file path.
        ScriptCompanion::in(engine_.world(), out_).chat(pf::toValidUtf8(a[0]));
    } else if (v == "speech") {
        ScriptCompanion::in(engine_.world(), out_).speech(pf::toValidUtf8(a[0]));
    } else if (v == "recog") {
        ScriptCompanion::in(engine_.world(), out_).recog(a[0]);
    } else if (v == "wait") {
        if (engine_.runSeconds(std::strtod(a[0].c_str(), nullptr)) < 0)
            return fail(c, "wait: cannot run " + a[0] + " seconds (see the log above)");
    } else if (v == "frames") {
        engine_.stepFrames(std::strtoll(a[0].c_str(), nullptr, 10));
    } else if (v == "press") {
        in.press(num(a[0]), num(a[1]));
        frame();
    } else if (v == "move") {
        in.move(num(a[0]), num(a[1]));
        frame();
    } else if (v == "release") {
        in.release(num(a[0]), num(a[1]));
        frame();
    } else if (v == "tap" && a[0] == "object") {
        std::string why = tapWorldObject(a[1], a.size() > 2 ? std::strtol(a[2].c_str(), nullptr, 10) : 0);
        if (!why.empty()) return fail(c, why);
    } else if (v == "tap") {
        tapAt(num(a[0]), num(a[1]));
    } else if (v == "swipe") {
        float x1 = num(a[0]), y1 = num(a[1]), x2 = num(a[2]), y2 = num(a[3]), s = num(a[4]);
        in.press(x1, y1);
        frame();
        float dt = engine_.world().clock().targetFrameSeconds();
        // Rounds the duration to whole frames: 0.5 s at 1/60 s a frame gives 30 steps. At least
        // one step is kept, so a duration of 0 still moves to the end point before the release.
        int steps = std::max(1, static_cast<int>(s / dt + 0.5f));
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            in.move(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
            frame();
        }
        in.release(x2, y2);
        frame();
    } else if (v == "tapworld") {
        pf::Camera* cam = pf::Camera::main();
        if (!cam) return fail(c, "tapworld: there is no main camera");
        const pf::Vec3 sp = cam->worldToScreenPoint({num(a[0]), num(a[1]), num(a[2])});
        // Depth is tested before the screen edges, since x and y behind the camera could fall
        // inside the screen by chance.
        if (sp.z <= 0) return fail(c, "tapworld: the point is behind the camera");
        const pf::Screen& screen = engine_.screen();
        // The far edges are outside: on a screen 1080 wide, x may be 1079.5 but not 1080.
        if (sp.x < 0 || sp.y < 0 || sp.x >= static_cast<float>(screen.width) ||
            sp.y >= static_cast<float>(screen.height))
            return fail(c, fmt::format("tapworld: the point is off the screen (at {:.0f}, {:.0f})", sp.x, sp.y));
        tapAt(sp.x, sp.y);
    } else if (v == "drag") {
        std::vector<pf::Vec2> points;
        // pointArg moves i, so the loop has no step of its own. All points are found before the
        // press, so a target that moves during the drag does not bend the path.
        for (size_t i = 1; i < a.size();) {
            std::string why;
            auto p = pointArg(a, i, why);
            if (!p) return fail(c, "drag: " + why);
            points.push_back(*p);
        }
        const float s = num(a[0]);
        const float dt = engine_.world().clock().targetFrameSeconds();
        const int steps = std::max(1, static_cast<int>(s / dt + 0.5f));
        // The path needs two points or more, as each step lies between a point and the next one.
        const int segments = static_cast<int>(points.size()) - 1;
        in.press(points[0].x, points[0].y);
        frame();
        for (int i = 1; i <= steps; ++i) {
            // t counts segments, so each leg takes the same time whatever its length. With 3
            // points and 10 steps, step 7 gives t = 1.4: segment 1, 0.4 of the way along. At the
            // last step t is 2, and the min keeps segment 1 with fraction 1, which is the final
            // point.
            const float t = static_cast<float>(i) / static_cast<float>(steps) * static_cast<float>(segments);
            const int seg = std::min(static_cast<int>(t), segments - 1);
            const pf::Vec2 p = points[static_cast<size_t>(seg)] +
                               (points[static_cast<size_t>(seg) + 1] - points[static_cast<size_t>(seg)]) *
                                   (t - static_cast<float>(seg));
            in.move(p.x, p.y);
            frame();
        }
        in.release(points.back().x, points.back().y);
        frame();
    } else if (v == "click") {
        auto centre = pf::ui::elementCenter(engine_.world(), a[0]);
        if (!centre) return fail(c, fmt::format("no active UI element named \"{}\"", a[0]));
        tapAt(centre->x, centre->y);
    } else if (v == "touch") {
        std::string why;
        auto p = objectOnScreen(engine_.world(), a[0], why);
        if (!p) return fail(c, "touch: " + why);
        tapAt(p->x, p->y);
    } else if (v == "hold") {
        // Press a UI element, keep it held for S seconds of game time, release it.
        auto centre = pf::ui::elementCenter(engine_.world(), a[0]);
        if (!centre) return fail(c, fmt::format("no active UI element named \"{}\"", a[0]));
        in.press(centre->x, centre->y);
        frame();
        // The press has already had a frame of its own, so the element is held one frame longer
        // than the seconds given.
        if (engine_.runSeconds(std::strtod(a[1].c_str(), nullptr)) < 0)
            return fail(c, "hold: cannot run " + a[1] + " seconds (see the log above)");
        in.release(centre->x, centre->y);
        frame();
    } else if (v == "stick") {
        // Held through the stick itself, so the value read is exactly the one given.
        pf::kits::TouchStick* found = pf::kits::TouchStick::active(engine_.world());
        if (!found) return fail(c, "stick: there is no on-screen stick in this scene");
        // The run below may change the scene and destroy the stick, so it is held through a Ref,
        // which is asked again before the release.
        pf::Ref<pf::kits::TouchStick> stick(*found);
        auto held = stick->hold({num(a[0]), num(a[1])});
        if (!held) return fail(c, "stick: cannot hold " + a[0] + " " + a[1]);
        // Reports when the stick took another value than the one asked for; the command goes on
        // with the value held.
        if (*held != pf::Vec2{num(a[0]), num(a[1])})
            out_ << fmt::format("stick: {} {} is off the stick; held at {:.3f} {:.3f}", a[0], a[1], held->x, held->y)
                 << std::endl;
        const bool ran = engine_.runSeconds(std::strtod(a[2].c_str(), nullptr)) >= 0;
        // The hold is ended before a failed run is reported, so the stick does not stay pushed.
        if (pf::kits::TouchStick* s = stick.get()) s->releaseHold();
        frame();
        if (!ran) return fail(c, "stick: cannot run " + a[2] + " seconds (see the log above)");
    } else if (v == "button") {
        // A finger of its own on the button, so a stick held at the same time keeps its finger.
        constexpr int kButtonFinger = 9;
        pf::kits::TouchButton* button = pf::kits::TouchButton::find(engine_.world(), a[0]);
        if (!button) return fail(c, fmt::format("button: no active action button named \"{}\"", a[0]));
        auto r = pf::ui::screenRectOf(button->gameObject());
        const pf::Screen& screen = engine_.screen();
        // A button without a screen rectangle gets the point (-1, -1), which the test below
        // rejects with the same message as one off the screen.
        const pf::Vec2 p = r ? pf::Vec2{r->x + r->width / 2, r->y + r->height / 2} : pf::Vec2{-1, -1};
        if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(screen.width) || p.y >= static_cast<float>(screen.height))
            return fail(c, fmt::format("button: \"{}\" is off the screen", a[0]));
        in.touchBegin(kButtonFinger, p.x, p.y);
        frame();
        // Without a duration the button is held for just the frame above. The finger is lifted
        // even when the run fails.
        const bool ran = a.size() < 2 || engine_.runSeconds(std::strtod(a[1].c_str(), nullptr)) >= 0;
        in.touchEnd(kButtonFinger, p.x, p.y);
        frame();
        if (!ran) return fail(c, "button: cannot run " + a[1] + " seconds (see the log above)");
    } else if (v == "type") {
        bool focused = false;
        // Typed text goes to whatever has the focus, so without this check it would be lost
        // without a word.
        for (pf::ui::InputField* f : engine_.world().findObjectsOfType<pf::ui::InputField>())
            focused = focused || f->isFocused();
        if (!focused) return fail(c, "type: no text input has the focus (click it first)");
        in.typeText(a[0]);
        frame();
    } else if (v == "key") {
        static const std::pair<const char*, pf::Key> kKeys[] = {
            {"back", pf::Key::Back},     {"f9", pf::Key::F9},        {"up", pf::Key::Up},
            {"down", pf::Key::Down},     {"left", pf::Key::Left},    {"right", pf::Key::Right},
            {"return", pf::Key::Return}, {"enter", pf::Key::Return}, {"space", pf::Key::Space}};
        for (auto& [name, k] : kKeys)
            if (a[0] == name) in.tapKey(k);
        frame();
    } else if (v == "mic") {
        auto* mic = engine_.virtualMicrophone();
        if (!mic) return fail(c, "mic: only a headless run has a virtual microphone");
        std::string text = a[0];
        // Joins the arguments again with single spaces, because the microphone takes its
        // instruction as one string.
        for (size_t i = 1; i < a.size(); ++i) text += " " + a[i];
        if (!mic->queue(text)) return fail(c, "mic: cannot queue \"" + text + "\"");
    } else if (v == "permission") {
        auto mode = pf::permissionModeFromName(a[1]);
        if (!mode) return fail(c, "permission: unknown answer " + a[1]);
        engine_.device().setMicrophonePermission(*mode);
    } else if (v == "clock") {
        auto* clock = engine_.virtualClock();
        if (!clock) return fail(c, "clock: only a headless run has a virtual clock");
        // The first character is skipped as a sign, so "+90" moves the clock by 90 seconds. No
        // frame is stepped; the game sees the new date when a later command runs one.
        if (!clock->advanceSeconds(std::strtod(a[0].c_str() + 1, nullptr)))
            return fail(c, fmt::format("clock: cannot move the date {} from {} (the last date is {})", a[0],
                                       clock->now().iso(), pf::DateTime::fromTicks(pf::kMaxTicks).iso()));
    } else if (v == "pause") {
        if (!engine_.pauseApplication(std::strtod(a[0].c_str(), nullptr)))
            return fail(c, "pause: cannot pause " + a[0] + " seconds (see the log above)");
    } else if (v == "prefs") {
        const std::string& key = a[1];
        // The key is in a[1], its type in a[2] and the value in a[3]. A type other than int or
        // float is stored as a string.
        if (a[2] == "int")
            engine_.prefs().setInt(key, static_cast<int32_t>(std::strtol(a[3].c_str(), nullptr, 10)));
        else if (a[2] == "float")
            engine_.prefs().setFloat(key, num(a[3]));
        else
            engine_.prefs().setString(key, a[3]);
    } else if (v == "ads") {
        pf::ads::AdNetwork& net = engine_.adNetwork();
        std::optional<pf::ads::AdKind> kind;
        // The kind is optional: "fill off" passes an empty one on, while a third argument names
        // the kind of ad meant.
        if (a.size() == 3) kind = pf::ads::adKindFromName(a[2]);
        if (a[0] == "fill")
            net.setFill(a[1] == "on", kind);
        else if (a[0] == "latency")
            net.setLatency(num(a[1]));
        else if (auto action = pf::ads::userActionFromName(a[1]))
            net.setUserAction(*action, kind);
    } else if (v == "dump") {
        // Whatever is not prefs, scene or time gives the UI dump. endl flushes, so a program
        // reading the output gets each dump at once.
        std::string text = a[0] == "prefs"   ? dumpPrefs(engine_)
                           : a[0] == "scene" ? dumpScene(engine_)
                           : a[0] == "time"  ? dumpTime(engine_)
                                             : dumpUi(engine_);
        out_ << text << std::endl;
    } else if (v == "screenshot") {
        // What the screen shows after the frames run so far.
        if (!engine_.screenshot(a[0])) return fail(c, "screenshot: " + a[0] + " was not written (see the log above)");
    } else if (v == "quit") {
        // Only sets the flag; run sees it once this command has returned true.
        quit_ = true;
    } else {
        return fail(c, "unknown command \"" + v + "\"");
    }
    return true;
}

}  // namespace petapp
