/*
 * Turns a list of points into a polyline measured along its length, and moves an object along it
 * with a tween. The constructor runs build(), which fills samples_ and the running distances_ from
 * curvePoint(); position queries then read those lists, so equal distances mean equal travel
 * however unevenly the points are spaced. Loading runs from load() through fromJson() to that
 * constructor, and a failure gives an empty path, not null. PathMotion holds one tween handle,
 * which begin() replaces and the other controls pause or resume.
 */
#include "platform/kits/path.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/scene/resources.h"

namespace pf::kits {

namespace {
constexpr int kSamplesPerSegment = 24;  // enough that the polyline's length is the curve's to 0.1 %
constexpr size_t kMaxPoints = 4096;
}  // namespace

Path::Path(std::vector<Vec3> points, Kind kind, bool closed)
    : points_(std::move(points)), kind_(kind), closed_(closed) {
    build();
}

Vec3 Path::curvePoint(int segment, float u) const {
    const int n = static_cast<int>(points_.size());
    // Neighbours past the ends wrap on a closed path and repeat the end point on an open one.
    // Adding n keeps the index from going negative: i = -1 with n = 4 gives (-1 + 4) % 4 = 3, the
    // last point.
    auto at = [&](int i) {
        if (closed_) return points_[static_cast<size_t>(((i % n) + n) % n)];
        return points_[static_cast<size_t>(std::clamp(i, 0, n - 1))];
    };
    const Vec3 p1 = at(segment), p2 = at(segment + 1);
    if (kind_ == Kind::Linear) return p1 + (p2 - p1) * u;
    // An open path's ends are mirrored so the curve leaves and reaches them heading along the path.
    Vec3 p0 = at(segment - 1), p3 = at(segment + 2);
    if (!closed_ && segment == 0) p0 = p1 + (p1 - p2);
    if (!closed_ && segment + 1 == n - 1) p3 = p2 + (p2 - p1);
    const float u2 = u * u, u3 = u2 * u;
    // At u = 0 this gives p1 and at u = 1 it gives p2, so neighbouring segments meet at the listed
    // points; p0 and p3 only shape the way between.
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

void Path::build() {
    samples_.clear();
    distances_.clear();
    length_ = 0;
    if (points_.empty()) return;
    if (points_.size() == 1) {
        samples_ = points_;
        distances_ = {0};
        return;
    }
    // A closed path has one more segment, from the last point back to the first. Four points on a
    // curve give 3 × 24 + 1 = 73 samples when open and 4 × 24 + 1 = 97 when closed.
    const int segments = static_cast<int>(points_.size()) - (closed_ ? 0 : 1);
    const int per = kind_ == Kind::Linear ? 1 : kSamplesPerSegment;
    samples_.reserve(static_cast<size_t>(segments * per + 1));
    samples_.push_back(points_.front());
    distances_.push_back(0);
    for (int s = 0; s < segments; ++s) {
        for (int k = 1; k <= per; ++k) {
            Vec3 p = curvePoint(s, static_cast<float>(k) / static_cast<float>(per));
            length_ += math::distance(samples_.back(), p);
            samples_.push_back(p);
            distances_.push_back(length_);
        }
    }
}

Vec3 Path::pointAtDistance(float distance) const {
    if (samples_.empty()) return Vec3{0};
    if (samples_.size() == 1 || length_ <= 0) return samples_.front();
    if (!std::isfinite(distance)) distance = 0;
    distance = closed_ ? math::repeat(distance, length_) : std::clamp(distance, 0.0f, length_);
    // Finds the first sample beyond the distance, which also steps over zero-length stretches left
    // by repeated points. With distances 0, 3, 7 and a distance of 4, i is 2 and u is (4 - 3) / (7
    // - 3) = 0.25. At the full length of an open path no sample lies beyond.
    auto it = std::upper_bound(distances_.begin(), distances_.end(), distance);
    if (it == distances_.end()) return samples_.back();
    const auto i = static_cast<size_t>(it - distances_.begin());  // ≥ 1: distances_[0] is 0
    const float a = distances_[i - 1], b = distances_[i];
    const float u = b > a ? (distance - a) / (b - a) : 0;
    return samples_[i - 1] + (samples_[i] - samples_[i - 1]) * u;
}

Vec3 Path::pointAt(float fraction) const {
    if (!std::isfinite(fraction)) fraction = 0;
    // A closed path takes fractions above 1 as further laps: with length 8, 1.25 becomes distance
    // 10, which wraps to 2.
    return pointAtDistance((closed_ ? fraction : std::clamp(fraction, 0.0f, 1.0f)) * length_);
}

Vec3 Path::tangentAt(float fraction) const {
    if (empty() || length_ <= 0) return Vec3{0};
    const float d = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f) * length_;
    // The direction is measured between points one step either side: 0.002 for a length of 2, 0.01
    // for a length of 50. At an end the clamps below leave a one-sided difference.
    const float step = std::min(length_ * 0.001f, 0.01f);
    Vec3 a = pointAtDistance(std::max(0.0f, d - step)), b = pointAtDistance(std::min(length_, d + step));
    return math::normalized(b - a);
}

namespace {

// On false, out may already be partly written, so use it only after success.
bool readVec3(const nlohmann::json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number()) return false;
        const double v = j[i].get<double>();
        if (!std::isfinite(v) || std::abs(v) > 1e6) return false;
        out[static_cast<int>(i)] = static_cast<float>(v);
    }
    return true;
}

}  // namespace

std::shared_ptr<Path> Path::fromJson(std::string_view text, std::string_view source) {
    auto fail = [&](std::string_view why) {
        log::error("Path '{}': {}; using an empty path", source, why);
        return std::make_shared<Path>();
    };
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object()) return fail("not a JSON object");
    for (const auto& [key, value] : j.items())
        if (key != "kind" && key != "closed" && key != "duration" && key != "points")
            log::warning("Path '{}': unknown key \"{}\" is ignored", source, key);
    Kind kind = Kind::CatmullRom;
    if (j.contains("kind")) {
        if (!j["kind"].is_string()) return fail("\"kind\" is not text");
        const std::string k = j["kind"].get<std::string>();
        if (k == "Linear")
            kind = Kind::Linear;
        else if (k == "CatmullRom")
            kind = Kind::CatmullRom;
        else
            return fail("\"kind\" is neither \"Linear\" nor \"CatmullRom\"");
    }
    bool closed = false;
    if (j.contains("closed")) {
        if (!j["closed"].is_boolean()) return fail("\"closed\" is not true or false");
        closed = j["closed"].get<bool>();
    }
    float duration = 0;
    if (j.contains("duration")) {
        if (!j["duration"].is_number() || !std::isfinite(j["duration"].get<double>()) ||
            j["duration"].get<double>() < 0 || j["duration"].get<double>() > 1e6)
            return fail("\"duration\" is not a number of seconds from 0 to 1000000");
        duration = j["duration"].get<float>();
    }
    if (!j.contains("points") || !j["points"].is_array()) return fail("no \"points\" list");
    const auto& list = j["points"];
    if (list.size() < 2) return fail("fewer than two points");
    if (list.size() > kMaxPoints) return fail("more than 4096 points");
    std::vector<Vec3> points;
    points.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Vec3 p;
        if (!readVec3(list[i], p)) return fail(fmt::format("point {} is not three finite numbers", i));
        points.push_back(p);
    }
    auto path = std::make_shared<Path>(std::move(points), kind, closed);
    path->duration = duration;
    return path;
}

std::shared_ptr<Path> Path::load(std::string_view name) {
    const std::string relative = "paths/" + std::string(name) + ".json";
    // The empty test has to come before front(), which is undefined on an empty view.
    if (name.empty() || name.find("..") != std::string_view::npos || name.front() == '/') {
        log::error("Path '{}': not a path name under assets/paths; using an empty path", name);
        return std::make_shared<Path>();
    }
    std::optional<std::string> text = Resources::readText(relative);
    if (!text) {
        log::error("Path '{}': {} could not be read; using an empty path", name, relative);
        return std::make_shared<Path>();
    }
    return fromJson(*text, relative);
}

// ---- path motion

void PathMotion::start() {
    if (autoPlay) play();
}

void PathMotion::onDisable() {
    // Pausing instead of killing keeps the place along the path, so a later play() goes on from
    // there.
    run_.tween.pause();
}

void PathMotion::begin() {
    // The old tween goes first, or two would move the same transform. Duration, ease and loops are
    // handed over here, so changing them during a run needs restart(); play() on an active tween
    // only resumes it.
    run_.tween.kill();
    run_.tween = moveAlongPath(transform(), path, pathDuration(), options);
    run_.tween.setEase(ease).setLoops(loops, loopType);
}

void PathMotion::play() {
    if (run_.tween.active())
        run_.tween.play();
    else
        begin();
}

void PathMotion::pause() {
    run_.tween.pause();
}

void PathMotion::togglePause() {
    if (run_.tween.active())
        run_.tween.togglePause();
    else
        begin();
}

void PathMotion::restart() {
    begin();
}

bool PathMotion::isPlaying() const {
    return run_.tween.isPlaying();
}

double PathMotion::pathDuration() const {
    // The motion's own setting wins, then the path's, then 5 seconds: 0 here and 6 in the path
    // gives 6.
    if (duration > 0) return duration;
    return path && path->duration > 0 ? path->duration : 5.0;
}

std::string PathMotion::dumpState() const {
    return fmt::format("path {} points, {:.2f} long; {}", path ? path->points().size() : 0,
                       path ? path->length() : 0.0f, isPlaying() ? "playing" : "not playing");
}

}  // namespace pf::kits
