// SDL events → Input. Kept apart so that nothing else in the engine sees SDL's input types.
#include <SDL.h>

#include "platform/device/screen.h"
#include "platform/input/input.h"

namespace pf {
namespace {

// Works on keycodes, which follow the keyboard layout: Key::W is the key that types w, wherever it
// sits.
Key translateKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_F9:
            return Key::F9;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_w:
            return Key::W;
        case SDLK_a:
            return Key::A;
        case SDLK_s:
            return Key::S;
        case SDLK_d:
            return Key::D;
        default:
            break;
    }
    // Relies on both runs being consecutive: SDLK_0 to SDLK_9 are the character codes, and Alpha0
    // to Alpha9 must stay together in Key. SDLK_3 is 3 above SDLK_0 and so gives Alpha3.
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    return Key::None;
}

// SDL numbers the middle button 2 and the right one 3, while Input wants 1 for the right and 2 for
// the middle. Side buttons give −1, which handle turns away.
int translateButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

}  // namespace

void SdlInputBackend::setWindowSize(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
    // Sizes below 1 are replaced, because toPixels divides by lengths derived from them. A missing
    // pixel size takes the window's, which means a scale of 1.
    windowW_ = windowWidth > 0 ? windowWidth : 1;
    windowH_ = windowHeight > 0 ? windowHeight : 1;
    pixelW_ = pixelWidth > 0 ? pixelWidth : windowW_;
    pixelH_ = pixelHeight > 0 ? pixelHeight : windowH_;
}

// Example: a screen of 1080 × 1920 filling a window of 540 × 960 has a scale of 2, so window point
// (270, 480) becomes x = 540 and y = 1919 − 960 = 959. Points on the letterbox bars are not
// clamped and land outside the screen.
Vec2 SdlInputBackend::toPixels(float wx, float wy) const {
    // The window shows the screen letterboxed, as the renderer draws it.
    Rect shown = fitRect(pixelW_, pixelH_, windowW_, windowH_);
    // An empty rectangle would make the divisions below fail, so the whole window is used instead.
    if (shown.width <= 0 || shown.height <= 0)
        shown = {0, 0, static_cast<float>(windowW_), static_cast<float>(windowH_)};
    float sx = static_cast<float>(pixelW_) / shown.width;
    float sy = static_cast<float>(pixelH_) / shown.height;
    // Window rows count down from the top; ours count up from the bottom.
    return {(wx - shown.x) * sx, static_cast<float>(pixelH_ - 1) - (wy - shown.y) * sy};
}

bool SdlInputBackend::handle(const SDL_Event& e, SDL_Window* window, int screenWidth, int screenHeight) {
    int w = 0, h = 0;
    // Without a window both sizes stay 0 and the mapping set earlier remains in use.
    if (window) SDL_GetWindowSize(window, &w, &h);
    if (w > 0 && h > 0 && (w != windowW_ || h != windowH_ || screenWidth != pixelW_ || screenHeight != pixelH_))
        setWindowSize(w, h, screenWidth, screenHeight);
    return handle(e);
}

bool SdlInputBackend::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // finger events carry these
            int b = translateButton(e.button.button);
            if (b < 0) return false;
            Vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN)
                input_->press(p.x, p.y, b);
            else
                input_->release(p.x, p.y, b);
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            Vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            input_->move(p.x, p.y);
            return true;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            input_->scroll(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // the mouse already counts
            // SDL gives finger positions as fractions of the window, 0 to 1. Scaling them to
            // window units lets fingers and mouse share toPixels.
            Vec2 p = toPixels(e.tfinger.x * static_cast<float>(windowW_), e.tfinger.y * static_cast<float>(windowH_));
            int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                // The first finger down plays the primary pointer and is not entered in
                // fingerIds_. Once it lifts, the next finger to land takes the role, while fingers
                // already down keep their numbers.
                if (!fingerIsPointer_) {
                    fingerIsPointer_ = true;
                    pointerFinger_ = id;
                    input_->press(p.x, p.y);
                } else {
                    // Finds the smallest free number from 1 up: with 1 and 3 taken, the new finger
                    // gets 2. Zero is left out because it belongs to the primary pointer.
                    int next = 1;
                    while (true) {
                        bool taken = false;
                        for (auto& [k, v] : fingerIds_) taken |= v == next;
                        if (!taken) break;
                        ++next;
                    }
                    fingerIds_[id] = next;
                    input_->touchBegin(next, p.x, p.y);
                }
                return true;
            }
            if (fingerIsPointer_ && id == pointerFinger_) {
                if (e.type == SDL_FINGERMOTION) {
                    input_->move(p.x, p.y);
                } else {
                    input_->release(p.x, p.y);
                    fingerIsPointer_ = false;
                }
                return true;
            }
            auto it = fingerIds_.find(id);
            // A finger whose landing was not recorded here has no number to report under.
            if (it == fingerIds_.end()) return false;
            if (e.type == SDL_FINGERMOTION) {
                input_->touchMove(it->second, p.x, p.y);
            } else {
                // The number is read before the entry goes; erasing it frees the number for the
                // next finger.
                input_->touchEnd(it->second, p.x, p.y);
                fingerIds_.erase(it);
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is claimed as used but not queued, so a key held down gives a single
            // keyDown.
            if (e.key.repeat) return true;
            Key k = translateKey(e.key.keysym.sym);
            if (k == Key::None) return false;
            if (e.type == SDL_KEYDOWN)
                input_->keyDown(k);
            else
                input_->keyUp(k);
            return true;
        }
        case SDL_TEXTINPUT:
            // Typed text comes as its own event beside the key events, so one keystroke can feed
            // both inputString and getKeyDown.
            input_->typeText(e.text.text);
            return true;
        case SDL_WINDOWEVENT:
            // The screen keeps its size; the window around it changed.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                setWindowSize(e.window.data1, e.window.data2, pixelW_, pixelH_);
            // Reported as unused although the size was noted, since a window event is not input.
            return false;
        default:
            return false;
    }
}

}  // namespace pf
