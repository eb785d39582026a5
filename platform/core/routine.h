#pragma once
// Step-wise routines as C++20 coroutines. A routine belongs to a component, runs at
// once up to its first wait, and is resumed by the engine after the frame's animators.
// It dies with its component and when the component's object is deactivated.
//
//   pf::Routine Blink(Ref<Face> face) {
//       co_await pf::waitSeconds(0.1f);   // scaled game time; frozen at time scale 0
//       co_await pf::nextFrame();
//       co_await pf::waitUntil([&] { return ready; });
//       co_await Other();                 // runs Other as a child and waits for it
//   }
//
// g++ 12 destroys a lambda twice when it is a temporary inside a co_await expression and
// its captures have destructors: name the lambda first (auto ready = [p] {…};
// co_await pf::waitUntil(ready);).
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace pf {

class Component;
class Object;

struct RoutineState {
    enum class Wait { None, Frame, ScaledTime, RealTime, Until, Child };
    Component* owner = nullptr;
    std::weak_ptr<Object> life;
    Wait wait = Wait::None;
    double until = 0;  // clock seconds (scaled or real, by `wait`)
    std::function<bool()> predicate;
    std::shared_ptr<RoutineState> child;
    int64_t suspendedFrame = -1;
    bool done = false;
    bool stopped = false;
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // co_await on a routine value: start it as a child and wait until it ends.
        struct ChildAwait;
        ChildAwait await_transform(Routine&& r);
        template <class A>
        A&& await_transform(A&& a) noexcept {
            return std::forward<A>(a);
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    std::coroutine_handle<promise_type> release() {
        auto h = h_;
        h_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

struct Routine::promise_type::ChildAwait {
    Routine child;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<promise_type> h);
    void await_resume() const noexcept {}
};
inline Routine::promise_type::ChildAwait Routine::promise_type::await_transform(Routine&& r) {
    return ChildAwait{std::move(r)};
}

// A started routine; reads done once it finished or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool done() const {
        auto s = state_.lock();
        return !s || s->done;
    }
    std::shared_ptr<RoutineState> state() const { return state_.lock(); }
    bool operator==(const RoutineHandle& o) const { return state_.lock() == o.state_.lock(); }

    // co_await a handle: wait until that routine ends.
    bool await_ready() const noexcept { return done(); }
    bool await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}

private:
    std::weak_ptr<RoutineState> state_;
};

namespace detail {
struct WaitAwait {
    explicit WaitAwait(RoutineState::Wait k, float s = 0, std::function<bool()> p = {})
        : kind(k), seconds(s), predicate(std::move(p)) {}
    RoutineState::Wait kind;
    float seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
}  // namespace detail

inline detail::WaitAwait nextFrame() {
    return detail::WaitAwait(RoutineState::Wait::Frame);
}
inline detail::WaitAwait waitSeconds(float s) {
    return detail::WaitAwait(RoutineState::Wait::ScaledTime, s);
}
inline detail::WaitAwait waitSecondsRealtime(float s) {
    return detail::WaitAwait(RoutineState::Wait::RealTime, s);
}
inline detail::WaitAwait waitUntil(std::function<bool()> p) {
    return detail::WaitAwait(RoutineState::Wait::Until, 0, std::move(p));
}
inline detail::WaitAwait waitWhile(std::function<bool()> p) {
    return detail::WaitAwait(RoutineState::Wait::Until, 0, [p = std::move(p)] { return !p(); });
}

}  // namespace pf
