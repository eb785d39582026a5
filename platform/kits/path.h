#pragma once
// Paths: points joined by straight lines or by a Catmull-Rom curve through them, measured along
// their length; and the path motion a scene puts on an object to walk it along one.
//
//   auto path = pf::kits::Path::load("HomeWalk");   // assets/paths/HomeWalk.json (FORMAT.md)
//   auto& walk = pet.add<pf::kits::PathMotion>();
//   walk.path = path;
//   walk.duration = 6;
//   walk.restart();
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/kits/tween.h"
#include "platform/math/math.h"

namespace pf::kits {

class Path {
public:
    enum class Kind { Linear, CatmullRom };

    Path() = default;
    Path(std::vector<Vec3> points, Kind kind = Kind::CatmullRom, bool closed = false);

    // assets/paths/<name>.json. A missing or malformed file logs an error naming it and gives
    // an empty path, so the caller's fallback runs.
    static std::shared_ptr<Path> load(std::string_view name);
    // The same from text; `source` names it in the log.
    static std::shared_ptr<Path> fromJson(std::string_view text, std::string_view source);

    // Fewer than two points: nothing to walk.
    bool empty() const { return points_.size() < 2; }
    const std::vector<Vec3>& points() const { return points_; }
    Kind kind() const { return kind_; }
    bool closed() const { return closed_; }
    // Seconds a path motion takes when its asset gives one (0: the motion's own setting).
    float duration = 0;

    float length() const { return length_; }
    // The point `distance` along the path (clamped to 0…length; a closed path wraps).
    Vec3 pointAtDistance(float distance) const;
    // The point at `fraction` (0…1) of the length.
    Vec3 pointAt(float fraction) const;
    // The unit direction of travel at `fraction` (zero for an empty path).
    Vec3 tangentAt(float fraction) const;
    // The curve as the polyline it is measured by (for drawing and tests).
    const std::vector<Vec3>& samples() const { return samples_; }

private:
    void build();
    Vec3 curvePoint(int segment, float u) const;

    std::vector<Vec3> points_;
    Kind kind_ = Kind::Linear;
    bool closed_ = false;
    std::vector<Vec3> samples_;
    std::vector<float> distances_;  // along the polyline, one per sample
    float length_ = 0;
};

// A motion along a path that a scene sets on an object: play, pause, restart, its duration.
class PathMotion : public Component {
public:
    std::shared_ptr<const Path> path;
    double duration = 0;  // seconds for the whole path; 0: the path's own duration, or 5 without one
    Ease ease = Ease::Linear;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    PathOptions options{};
    bool autoPlay = false;  // start when the object starts

    // Starts from the beginning, or goes on after a pause.
    void play();
    void pause();
    void togglePause();
    // From the path's first point again.
    void restart();
    bool isPlaying() const;
    // Seconds one run along the path takes.
    double pathDuration() const;
    TweenHandle handle() const { return run_.tween; }

    std::string dumpState() const override;

private:
    void start() override;
    void onDisable() override;
    void begin();

    // The running tween; a copied motion starts without one.
    struct Run {
        Run() = default;
        Run(const Run&) {}
        Run& operator=(const Run&) { return *this; }
        TweenHandle tween;
    };
    Run run_;
};

}  // namespace pf::kits
