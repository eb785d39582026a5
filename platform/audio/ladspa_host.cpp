/*
 * Loads LADSPA libraries, looks up a plugin by label and runs instances of it. A search opens each
 * candidate library through a process-wide cache and returns a descriptor that points into it. An
 * instance then goes through instantiate, port connection, activate, any number of runs,
 * deactivate and cleanup, in that order. The plugin holds raw pointers to the instance's control
 * values and to the caller's audio buffers, so both must stay in place while it runs.
 */
#include <dlfcn.h>
#include <ladspa.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/audio/ladspa_host_internal.h"
#include "platform/log/log.h"

namespace pf::ladspa {
namespace {

// Descriptors point into their library, so a library once opened stays open.
struct Libraries {
    std::mutex lock;
    std::map<std::string, LADSPA_Descriptor_Function, std::less<>> byPath;
};

Libraries& libraries() {
    static Libraries l;
    return l;
}

LADSPA_Descriptor_Function open(const std::string& path, std::string& why) {
    Libraries& libs = libraries();
    std::lock_guard guard(libs.lock);
    // Only successes are cached; a path that failed is tried afresh on the next call.
    if (auto it = libs.byPath.find(path); it != libs.byPath.end()) return it->second;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a run. RTLD_LOCAL
    // keeps the libraries apart, as they all export the same entry point name.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        why = e ? e : "cannot be opened";
        return nullptr;
    }
    auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(h, "ladspa_descriptor"));
    if (!fn) {
        why = path + " is not a LADSPA library";
        dlclose(h);
        return nullptr;
    }
    libs.byPath.emplace(path, fn);
    return fn;
}

float defaultValue(const LADSPA_PortRangeHint& r, unsigned long rate) {
    const auto h = r.HintDescriptor;
    float lo = r.LowerBound, hi = r.UpperBound;
    // Such bounds are fractions of the sample rate: an upper bound of 0.5 at 48000 Hz becomes
    // 24000.
    if (LADSPA_IS_HINT_SAMPLE_RATE(h)) {
        lo *= static_cast<float>(rate);
        hi *= static_cast<float>(rate);
    }
    // A logarithm needs positive bounds, so a logarithmic port with a zero or negative one is
    // interpolated linearly. For 20 to 20000, LOW gives about 112 on the log scale, against 5015
    // on the linear one.
    const bool logScale = LADSPA_IS_HINT_LOGARITHMIC(h) && lo > 0 && hi > 0;
    auto between = [&](float t) {
        return logScale ? std::exp(std::log(lo) * (1 - t) + std::log(hi) * t) : lo * (1 - t) + hi * t;
    };
    switch (h & LADSPA_HINT_DEFAULT_MASK) {
        case LADSPA_HINT_DEFAULT_MINIMUM:
            return lo;
        case LADSPA_HINT_DEFAULT_LOW:
            return between(0.25f);
        case LADSPA_HINT_DEFAULT_MIDDLE:
            return between(0.5f);
        case LADSPA_HINT_DEFAULT_HIGH:
            return between(0.75f);
        case LADSPA_HINT_DEFAULT_MAXIMUM:
            return hi;
        case LADSPA_HINT_DEFAULT_1:
            return 1;
        case LADSPA_HINT_DEFAULT_100:
            return 100;
        case LADSPA_HINT_DEFAULT_440:
            return 440;
        default:
            break;
    }
    // With no default hinted, start from zero, moved to the bound if that excludes it: a lower
    // bound of 20 gives 20, one of -10 gives 0.
    if (LADSPA_IS_HINT_BOUNDED_BELOW(h)) return std::max(lo, 0.0f);
    if (LADSPA_IS_HINT_BOUNDED_ABOVE(h)) return std::min(hi, 0.0f);
    return 0;
}

}  // namespace

std::string defaultSearchPath() {
    if (const char* p = std::getenv("LADSPA_PATH"); p && *p) return p;
    return "/usr/lib/ladspa:/usr/local/lib/ladspa:/usr/lib/x86_64-linux-gnu/ladspa";
}

const LADSPA_Descriptor* find(std::string_view file, std::string_view label, std::string_view searchPath,
                              std::string* why) {
    std::string reason = "not found in " + std::string(searchPath.empty() ? "an empty path" : searchPath);
    // For "a:b" the pieces start at 0 and 2, then `at` becomes 4, past the size, and the loop
    // ends. Empty pieces are skipped, so an empty path finds nothing and keeps the first reason.
    for (size_t at = 0; at <= searchPath.size();) {
        size_t end = searchPath.find(':', at);
        if (end == std::string_view::npos) end = searchPath.size();
        std::string_view dir = searchPath.substr(at, end - at);
        at = end + 1;
        if (dir.empty()) continue;
        std::string path = std::string(dir) + "/" + std::string(file);
        std::string openWhy;
        LADSPA_Descriptor_Function fn = open(path, openWhy);
        if (!fn) continue;
        // The entry point returns null past its last plugin. A library without the label doesn't
        // end the search, since a later directory may hold another of the same file name.
        for (unsigned long i = 0;; ++i) {
            const LADSPA_Descriptor* d = fn(i);
            if (!d) break;
            if (d->Label && label == d->Label) return d;
        }
        reason = path + " has no plugin labelled \"" + std::string(label) + "\"";
    }
    if (why) *why = reason;
    return nullptr;
}

std::unique_ptr<Instance> Instance::create(const LADSPA_Descriptor* d, unsigned long sampleRate) {
    if (!d) return nullptr;
    LADSPA_Handle h = d->instantiate(d, sampleRate);
    if (!h) {
        log::error("audio: LADSPA plugin \"{}\" would not start at {} Hz", d->Label, sampleRate);
        return nullptr;
    }
    // From here the instance owns the handle, and its destructor cleans it up.
    std::unique_ptr<Instance> in(new Instance(d, h, sampleRate));
    for (unsigned long p = 0; p < d->PortCount; ++p) {
        const auto kind = d->PortDescriptors[p];
        // Control outputs get a slot too, because the plugin writes to them. Audio ports are
        // listed in port order, so index i in connectInput or connectOutput means the i-th of that
        // direction.
        if (LADSPA_IS_PORT_CONTROL(kind))
            in->controls_[p] = defaultValue(d->PortRangeHints[p], sampleRate);
        else if (LADSPA_IS_PORT_INPUT(kind))
            in->inputs_.push_back(p);
        else
            in->outputs_.push_back(p);
    }
    in->connectAll();
    if (d->activate) d->activate(h);
    return in;
}

// Both vectors get their full size here and must not be resized: the plugin keeps the addresses of
// elements of controls_.
Instance::Instance(const LADSPA_Descriptor* d, void* handle, unsigned long rate)
    : d_(d), handle_(handle), rate_(rate), controls_(d->PortCount, 0.0f), audio_(d->PortCount, nullptr) {}

// Audio ports without a buffer yet are passed over, as all of them are at creation; the caller
// must connect them before the first run.
void Instance::connectAll() {
    for (unsigned long p = 0; p < d_->PortCount; ++p)
        if (LADSPA_IS_PORT_CONTROL(d_->PortDescriptors[p]))
            d_->connect_port(handle_, p, &controls_[p]);
        else if (audio_[p])
            d_->connect_port(handle_, p, audio_[p]);
}

Instance::~Instance() {
    // Activate and deactivate are optional in LADSPA and may be null; cleanup is not.
    if (d_->deactivate) d_->deactivate(handle_);
    d_->cleanup(handle_);
}

std::string_view Instance::label() const {
    return d_->Label;
}

bool Instance::setControl(std::string_view portName, float value) {
    for (unsigned long p = 0; p < d_->PortCount; ++p) {
        const auto kind = d_->PortDescriptors[p];
        if (LADSPA_IS_PORT_CONTROL(kind) && LADSPA_IS_PORT_INPUT(kind) && portName == d_->PortNames[p]) {
            // The plugin reads this slot through its pointer, so the value counts from the next
            // run without reconnecting, and it survives a reset.
            controls_[p] = value;
            return true;
        }
    }
    log::error("audio: LADSPA plugin \"{}\" has no control \"{}\"", d_->Label, portName);
    return false;
}

void Instance::connectInput(int i, const float* data) {
    // LADSPA's port type is not const, but input ports are only read.
    const unsigned long p = inputs_[static_cast<size_t>(i)];
    audio_[p] = const_cast<float*>(data);
    d_->connect_port(handle_, p, audio_[p]);
}

void Instance::connectOutput(int i, float* data) {
    const unsigned long p = outputs_[static_cast<size_t>(i)];
    // Remembered so that reset() can hand the same buffer to the new handle.
    audio_[p] = data;
    d_->connect_port(handle_, p, data);
}

void Instance::run(unsigned long frames) {
    d_->run(handle_, frames);
}

void Instance::reset() {
    // A fresh instance: activate() alone leaves some plugins' delay lines full.
    LADSPA_Handle h = d_->instantiate(d_, rate_);
    // The new handle is made before the old one is torn down, so a failure leaves a working
    // instance.
    if (!h) {
        log::error("audio: LADSPA plugin \"{}\" would not restart; keeping its old state", d_->Label);
        return;
    }
    if (d_->deactivate) d_->deactivate(handle_);
    d_->cleanup(handle_);
    // Must come before connectAll(), which connects the ports of whichever handle is stored here.
    handle_ = h;
    connectAll();
    if (d_->activate) d_->activate(handle_);
}

}  // namespace pf::ladspa
