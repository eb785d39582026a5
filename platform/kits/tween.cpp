#include "platform/kits/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/kits/path.h"
#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/ui/ui.h"

namespace pf::kits {

// ---- ease curves

namespace {

constexpr double kPi = 3.14159265358979323846;

double bounceOut(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

struct EaseName {
    Ease ease;
    std::string_view name;
};
constexpr EaseName kEaseNames[] = {
    {Ease::Linear, "Linear"},           {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},         {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},         {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},   {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
    {Ease::InBack, "InBack"},           {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},     {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
};

}  // namespace

double ease(Ease e, double t) {
    if (!(t > 0)) return 0;  // NaN reads as the start
    if (t >= 1) return 1;
    constexpr double back = 1.70158, backInOut = back * 1.525;
    constexpr double elastic = 2 * kPi / 3, elasticInOut = 2 * kPi / 4.5;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3);
        case Ease::InOutCubic:
            return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack:
            return (back + 1) * t * t * t - back * t * t;
        case Ease::OutBack:
            return 1 + (back + 1) * std::pow(t - 1, 3) + back * std::pow(t - 1, 2);
        case Ease::InOutBack:
            return t < 0.5 ? (std::pow(2 * t, 2) * ((backInOut + 1) * 2 * t - backInOut)) / 2
                           : (std::pow(2 * t - 2, 2) * ((backInOut + 1) * (t * 2 - 2) + backInOut) + 2) / 2;
        case Ease::InElastic:
            return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * elastic);
        case Ease::OutElastic:
            return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * elastic) + 1;
        case Ease::InOutElastic:
            return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * elasticInOut)) / 2
                           : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * elasticInOut)) / 2 + 1;
        case Ease::InBounce:
            return 1 - bounceOut(1 - t);
        case Ease::OutBounce:
            return bounceOut(t);
        case Ease::InOutBounce:
            return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2;
    }
    return t;
}

std::optional<Ease> easeFromName(std::string_view name) {
    for (const EaseName& e : kEaseNames)
        if (e.name == name) return e.ease;
    return std::nullopt;
}

std::string_view easeName(Ease e) {
    for (const EaseName& n : kEaseNames)
        if (n.ease == e) return n.name;
    return "Linear";
}

// ---- state

namespace detail {

struct TweenState {
    // What it animates: `start` takes the start value (once, when the tween first moves), `apply`
    // sets the value at an eased fraction (0 = start, 1 = target; back and elastic go beyond).
    std::function<void(TweenState&)> start;
    std::function<void(double)> apply;

    const Object* target = nullptr;  // for the by-target calls
    std::weak_ptr<const Object> life;
    bool linked = false;  // ends when `life` does
    std::weak_ptr<void> weakLife;
    bool weakLinked = false;  // a material: ends when it is gone

    double duration = 0;
    double delay = 0;
    double delayLeft = 0;
    double elapsed = 0;
    int loops = 1;
    int completedLoops = 0;
    LoopType loopType = LoopType::Restart;
    Ease easeCurve = Ease::Linear;
    bool unscaled = false;
    bool relative = false;
    bool paused = false;
    bool started = false;
    bool killed = false;
    bool complete = false;
    int64_t madeInFrame = -1;
    std::function<void()> completeFn;
    std::function<void()> stepFn;

    bool alive() const {
        if (linked) {
            auto o = life.lock();
            if (!o || o->isDestroyed()) return false;
        }
        if (weakLinked && weakLife.expired()) return false;
        return true;
    }
    bool backward() const { return loopType == LoopType::Yoyo && completedLoops % 2 == 1; }
    void applyAt(double fraction) {
        if (!apply) return;
        double t = backward() ? 1 - fraction : fraction;
        apply(ease(easeCurve, t));
    }
    void begin() {
        if (started) return;
        started = true;
        if (start) start(*this);
    }
    // The value the last loop ends on.
    void jumpToEnd() {
        begin();
        if (loops > 0) completedLoops = loops - 1;
        applyAt(1);
        completedLoops = loops > 0 ? loops : completedLoops + 1;
    }
    void kill(bool withComplete) {
        if (killed || complete) return;
        if (withComplete && alive()) {
            jumpToEnd();
            complete = true;
            if (completeFn) completeFn();
        }
        killed = true;
    }
};

}  // namespace detail

using detail::TweenState;

// ---- handle

bool TweenHandle::active() const {
    auto s = state_;
    return s && !s->killed && !s->complete && s->alive();
}
bool TweenHandle::isPlaying() const {
    auto s = state_;
    return active() && !s->paused;
}
bool TweenHandle::isComplete() const {
    auto s = state_;
    return s && s->complete;
}
void TweenHandle::kill(bool complete) {
    if (auto& s = state_) s->kill(complete);
}
void TweenHandle::pause() {
    if (auto& s = state_) s->paused = true;
}
void TweenHandle::play() {
    if (auto& s = state_) s->paused = false;
}
void TweenHandle::togglePause() {
    if (auto& s = state_) s->paused = !s->paused;
}
void TweenHandle::restart(bool includeDelay) {
    auto s = state_;
    if (!s || s->killed || s->complete || !s->alive()) return;
    if (s->started) {
        s->completedLoops = 0;
        s->applyAt(0);
    }
    s->started = false;
    s->elapsed = 0;
    s->completedLoops = 0;
    s->delayLeft = includeDelay ? s->delay : 0;
    s->paused = false;
}
double TweenHandle::duration(bool includeLoops) const {
    auto s = state_;
    if (!s) return 0;
    if (!includeLoops) return s->duration;
    if (s->loops < 0) return std::numeric_limits<double>::infinity();
    return s->duration * s->loops;
}
double TweenHandle::elapsed() const {
    auto s = state_;
    return s ? s->elapsed : 0;
}
int TweenHandle::completedLoops() const {
    auto s = state_;
    return s ? s->completedLoops : 0;
}
TweenHandle& TweenHandle::setEase(Ease e) {
    if (auto& s = state_) s->easeCurve = e;
    return *this;
}
TweenHandle& TweenHandle::setDelay(double seconds) {
    if (auto& s = state_) {
        s->delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
        if (!s->started) s->delayLeft = s->delay;
    }
    return *this;
}
TweenHandle& TweenHandle::setLoops(int loops, LoopType type) {
    if (auto& s = state_) {
        s->loops = loops < 0 ? -1 : std::max(loops, 1);
        s->loopType = type;
    }
    return *this;
}
TweenHandle& TweenHandle::setUnscaled(bool unscaled) {
    if (auto& s = state_) s->unscaled = unscaled;
    return *this;
}
TweenHandle& TweenHandle::setRelative(bool relative) {
    if (auto& s = state_) s->relative = relative;
    return *this;
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto& s = state_) s->completeFn = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::onStepComplete(std::function<void()> fn) {
    if (auto& s = state_) s->stepFn = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::setTarget(const Object& target) {
    if (auto& s = state_) {
        s->target = &target;
        s->life = target.weak_from_this();
        s->linked = true;
    }
    return *this;
}

// ---- system

struct TweenSystem::Impl {
    std::vector<std::shared_ptr<TweenState>> tweens;
    bool updating = false;  // ended tweens leave the list only when no update walks it
};

TweenSystem::TweenSystem() : impl_(std::make_unique<Impl>()) {}
TweenSystem::~TweenSystem() {
    detach();
}

void TweenSystem::attach(World& world) {
    world_ = &world;
    world.setService<TweenSystem>(this);
}

void TweenSystem::detach() {
    if (world_ && world_->service<TweenSystem>() == this) world_->setService<TweenSystem>(nullptr);
    world_ = nullptr;
}

TweenHandle TweenSystem::add(std::shared_ptr<TweenState> tween) {
    if (World* w = World::currentOrNull()) tween->madeInFrame = w->clock().frameCount();
    TweenHandle h(tween);
    impl_->tweens.push_back(std::move(tween));
    return h;
}

int TweenSystem::count() const {
    int n = 0;
    for (auto& t : impl_->tweens)
        if (!t->killed && !t->complete && t->alive()) ++n;
    return n;
}

void TweenSystem::killAll(bool complete) {
    auto all = impl_->tweens;
    for (auto& t : all) t->kill(complete);
    if (!impl_->updating) std::erase_if(impl_->tweens, [](const auto& t) { return t->killed || t->complete; });
}

bool TweenSystem::contains(const TweenState* tween) const {
    for (auto& t : impl_->tweens)
        if (t.get() == tween) return true;
    return false;
}

int TweenSystem::forTarget(const Object* target, const std::function<void(TweenState&)>& fn) {
    auto all = impl_->tweens;  // fn may add or kill tweens
    int n = 0;
    for (auto& t : all) {
        if (t->killed || t->complete || !t->alive()) continue;
        if (target && t->target != target) continue;
        fn(*t);
        ++n;
    }
    return n;
}

void TweenSystem::update(double deltaTime, double unscaledDeltaTime) {
    const int64_t frame = world_ ? world_->clock().frameCount() : -1;
    // Callbacks may make tweens; those join at the end and wait for the next frame.
    const size_t n = impl_->tweens.size();
    impl_->updating = true;
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<TweenState> s = impl_->tweens[i];
        if (s->killed || s->complete) continue;
        if (!s->alive()) {
            s->killed = true;  // its object is gone: end without a word
            continue;
        }
        if (s->paused || s->madeInFrame == frame) continue;
        double dt = s->unscaled ? unscaledDeltaTime : deltaTime;
        if (!(dt > 0)) continue;
        if (s->delayLeft > 0) {
            s->delayLeft -= dt;
            if (s->delayLeft > 0) continue;
            dt = -s->delayLeft;
            s->delayLeft = 0;
        }
        s->begin();
        if (!s->alive()) continue;
        if (s->duration <= 0) {
            s->jumpToEnd();
            s->complete = true;
            if (s->stepFn) s->stepFn();
            if (s->completeFn) s->completeFn();
            continue;
        }
        s->elapsed += dt;
        while (s->elapsed >= s->duration && !s->complete && !s->killed) {
            const bool last = s->loops > 0 && s->completedLoops + 1 >= s->loops;
            if (last) {
                s->applyAt(1);
                s->completedLoops++;
                s->elapsed = s->duration;
                s->complete = true;
                if (s->stepFn) s->stepFn();
                if (s->completeFn && !s->killed) s->completeFn();
                break;
            }
            s->applyAt(1);
            s->completedLoops++;
            s->elapsed -= s->duration;
            if (s->stepFn) s->stepFn();
        }
        if (!s->complete && !s->killed && s->alive()) s->applyAt(s->elapsed / s->duration);
    }
    impl_->updating = false;
    std::erase_if(impl_->tweens, [](const auto& t) { return t->killed || t->complete; });
}

TweenSystem& tweens() {
    return World::current().serviceOr<TweenSystem>([] { return std::make_unique<TweenSystem>(); },
                                                   "Tweens: no tween system is registered with the world; "
                                                   "tweens will not move");
}

// ---- tweens of objects

namespace {

std::shared_ptr<TweenState> made(double duration, const Object* target) {
    auto s = std::make_shared<TweenState>();
    s->duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    if (target) {
        s->target = target;
        s->life = target->weak_from_this();
        s->linked = true;
    }
    return s;
}

// A Vec3 of a transform, from where it is when the tween starts to `to`.
TweenHandle vecTween(Transform& t, Vec3 to, double duration, Vec3 (*get)(const Transform&),
                     void (*set)(Transform&, Vec3)) {
    GameObject& go = t.gameObject();
    auto s = made(duration, &go);
    auto from = std::make_shared<Vec3>(0);
    auto target = std::make_shared<Vec3>(to);
    Ref<GameObject> ref(go);
    s->start = [ref, get, from, target, to](TweenState& st) {
        if (GameObject* g = ref.get()) {
            *from = get(g->transform());
            *target = st.relative ? *from + to : to;
        }
    };
    s->apply = [ref, set, from, target](double e) {
        if (GameObject* g = ref.get()) set(g->transform(), *from + (*target - *from) * static_cast<float>(e));
    };
    return tweens().add(s);
}

TweenHandle rotateTween(Transform& t, Vec3 euler, double duration, RotateMode mode, bool local) {
    GameObject& go = t.gameObject();
    auto s = made(duration, &go);
    struct Span {
        Quat from{1, 0, 0, 0}, to{1, 0, 0, 0};
        Vec3 fromEuler{0}, toEuler{0};
    };
    auto span = std::make_shared<Span>();
    Ref<GameObject> ref(go);
    s->start = [ref, span, euler, mode, local](TweenState& st) {
        GameObject* g = ref.get();
        if (!g) return;
        Transform& tr = g->transform();
        span->from = local ? tr.localRotation() : tr.rotation();
        span->fromEuler = math::eulerAngles(span->from);
        switch (mode) {
            case RotateMode::Fast:
                span->to = st.relative ? span->from * math::euler(euler) : math::euler(euler);
                break;
            case RotateMode::Beyond360:
                span->toEuler = st.relative ? span->fromEuler + euler : euler;
                break;
            case RotateMode::LocalAxisAdd:
                span->toEuler = euler;  // a turn about the start rotation's axes
                break;
        }
    };
    s->apply = [ref, span, mode, local](double e) {
        GameObject* g = ref.get();
        if (!g) return;
        const auto f = static_cast<float>(e);
        Quat q;
        switch (mode) {
            case RotateMode::Fast:
                // glm's slerp goes on past 1 (and before 0), so back and elastic overshoot along the arc.
                q = glm::slerp(span->from, span->to, f);
                break;
            case RotateMode::Beyond360:
                q = math::euler(span->fromEuler + (span->toEuler - span->fromEuler) * f);
                break;
            case RotateMode::LocalAxisAdd:
                q = span->from * math::euler(span->toEuler * f);
                break;
        }
        if (local)
            g->transform().setLocalRotation(q);
        else
            g->transform().setRotation(q);
    };
    return tweens().add(s);
}

Color lerpUnclamped(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

TweenHandle imageTween(ui::Image& image, std::optional<Color> to, float alpha, double duration) {
    auto s = made(duration, &image);
    auto from = std::make_shared<Color>();
    auto target = std::make_shared<Color>();
    Ref<ui::Image> ref(image);
    s->start = [ref, from, target, to, alpha](TweenState&) {
        if (ui::Image* img = ref.get()) {
            *from = img->color;
            *target = to ? *to : Color{from->r, from->g, from->b, alpha};
        }
    };
    s->apply = [ref, from, target](double e) {
        if (ui::Image* img = ref.get()) img->color = lerpUnclamped(*from, *target, static_cast<float>(e));
    };
    return tweens().add(s);
}

TweenHandle materialTween(const std::shared_ptr<Material>& material, std::string_view property, std::optional<Color> to,
                          float alpha, double duration) {
    auto s = made(duration, nullptr);
    if (!material) {
        log::warning("Tweens: a colour tween was asked for without a material; nothing moves");
        s->duration = 0;
    }
    std::weak_ptr<Material> weak = material;
    s->weakLife = material;
    s->weakLinked = material != nullptr;
    auto from = std::make_shared<Color>();
    auto target = std::make_shared<Color>();
    std::string prop(property);
    s->start = [weak, prop, from, target, to, alpha](TweenState&) {
        if (auto m = weak.lock()) {
            *from = m->getColor(prop);
            *target = to ? *to : Color{from->r, from->g, from->b, alpha};
        }
    };
    s->apply = [weak, prop, from, target](double e) {
        if (auto m = weak.lock()) m->setColor(prop, lerpUnclamped(*from, *target, static_cast<float>(e)));
    };
    return tweens().add(s);
}

}  // namespace

TweenHandle moveTo(Transform& t, Vec3 to, double duration) {
    return vecTween(
        t, to, duration, [](const Transform& tr) { return tr.position(); },
        [](Transform& tr, Vec3 v) { tr.setPosition(v); });
}

TweenHandle localMoveTo(Transform& t, Vec3 to, double duration) {
    return vecTween(
        t, to, duration, [](const Transform& tr) { return tr.localPosition(); },
        [](Transform& tr, Vec3 v) { tr.setLocalPosition(v); });
}

TweenHandle scaleTo(Transform& t, Vec3 to, double duration) {
    return vecTween(
        t, to, duration, [](const Transform& tr) { return tr.localScale(); },
        [](Transform& tr, Vec3 v) { tr.setLocalScale(v); });
}

TweenHandle scaleTo(Transform& t, float to, double duration) {
    return scaleTo(t, Vec3{to}, duration);
}

TweenHandle rotateTo(Transform& t, Vec3 euler, double duration, RotateMode mode) {
    return rotateTween(t, euler, duration, mode, false);
}

TweenHandle localRotateTo(Transform& t, Vec3 euler, double duration, RotateMode mode) {
    return rotateTween(t, euler, duration, mode, true);
}

TweenHandle rotateTo(Transform& t, Quat to, double duration) {
    return rotateTween(t, math::eulerAngles(to), duration, RotateMode::Fast, false);
}

TweenHandle colorTo(ui::Image& image, Color to, double duration) {
    return imageTween(image, to, 0, duration);
}

TweenHandle fadeTo(ui::Image& image, float alpha, double duration) {
    return imageTween(image, std::nullopt, alpha, duration);
}

TweenHandle colorTo(const std::shared_ptr<Material>& material, std::string_view property, Color to, double duration) {
    return materialTween(material, property, to, 0, duration);
}

TweenHandle fadeTo(const std::shared_ptr<Material>& material, std::string_view property, float alpha, double duration) {
    return materialTween(material, property, std::nullopt, alpha, duration);
}

TweenHandle moveAlongPath(Transform& t, std::shared_ptr<const Path> path, double duration, PathOptions options) {
    if (!path || path->empty()) {
        log::warning("Tweens: '{}' was asked to move along an empty path; it stays where it is", t.gameObject().name);
        return {};
    }
    GameObject& go = t.gameObject();
    auto s = made(duration, &go);
    auto offset = std::make_shared<Vec3>(0);
    Ref<GameObject> ref(go);
    s->start = [ref, offset, options](TweenState&) {
        GameObject* g = ref.get();
        if (!g || !options.relative) return;
        *offset = options.local ? g->transform().localPosition() : g->transform().position();
    };
    s->apply = [ref, offset, path, options](double e) {
        GameObject* g = ref.get();
        if (!g) return;
        Transform& tr = g->transform();
        const auto f = static_cast<float>(std::clamp(e, 0.0, 1.0));
        Vec3 p = path->pointAt(f) + *offset;
        if (options.local)
            tr.setLocalPosition(p);
        else
            tr.setPosition(p);
        if (!options.orientToPath) return;
        float ahead = f + std::max(options.lookAhead, 0.0001f);
        Vec3 dir;
        if (ahead <= 1 || path->closed())
            dir = path->pointAt(path->closed() ? std::fmod(ahead, 1.0f) : ahead) + *offset - p;
        else
            dir = path->tangentAt(1);
        dir.y = 0;  // turn about the up axis; a climbing path does not tip the object
        if (math::sqrMagnitude(dir) < 1e-10f) return;
        Quat q = math::lookRotation(math::normalized(dir), options.up);
        if (options.local)
            tr.setLocalRotation(q);
        else
            tr.setRotation(q);
    };
    // A path starts at its first point: go there now, so a restart shows no step from the old place.
    if (!options.relative) s->apply(0);
    return tweens().add(s);
}

TweenHandle tweenValue(double from, double to, double duration, std::function<void(double)> set) {
    auto s = made(duration, nullptr);
    auto target = std::make_shared<double>(to);
    s->start = [target, from, to](TweenState& st) { *target = st.relative ? from + to : to; };
    s->apply = [set = std::move(set), target, from](double e) {
        if (set) set(from + (*target - from) * e);
    };
    return tweens().add(s);
}

// ---- by target

int killTweensOf(const Object& target, bool complete) {
    return tweens().forTarget(&target, [complete](TweenState& s) { s.kill(complete); });
}
int killTweensOf(const Transform& target, bool complete) {
    return killTweensOf(target.gameObject(), complete);
}
int pauseTweensOf(const Object& target) {
    return tweens().forTarget(&target, [](TweenState& s) { s.paused = true; });
}
int pauseTweensOf(const Transform& target) {
    return pauseTweensOf(target.gameObject());
}
int playTweensOf(const Object& target) {
    return tweens().forTarget(&target, [](TweenState& s) { s.paused = false; });
}
int playTweensOf(const Transform& target) {
    return playTweensOf(target.gameObject());
}
int tweenCountOf(const Object& target) {
    return tweens().forTarget(&target, [](TweenState&) {});
}
int tweenCountOf(const Transform& target) {
    return tweenCountOf(target.gameObject());
}

// ---- routine tweens

Routine tween(float duration, std::function<void(float)> apply, bool unscaled) {
    if (duration <= 0) {
        apply(1);
        co_return;
    }
    apply(0);
    float elapsed = 0;
    while (elapsed < duration) {
        co_await nextFrame();
        const GameClock& clock = World::current().clock();
        elapsed += unscaled ? clock.unscaledDeltaTime() : clock.deltaTime();
        apply(std::min(1.0f, elapsed / duration));
    }
}

Routine fadeColor(Ref<ui::Image> image, Color to, float duration, bool unscaled) {
    Color from = image ? image->color : to;
    // Built outside the co_await: g++ 12 destroys a closure temporary of a co_await
    // expression twice when its captures have destructors (the Ref here).
    std::function<void(float)> apply = [image, from, to](float t) {
        if (ui::Image* img = image.get()) img->color = t >= 1 ? to : Color::lerp(from, to, t);
    };
    Routine run = tween(duration, std::move(apply), unscaled);
    co_await std::move(run);
}

}  // namespace pf::kits
