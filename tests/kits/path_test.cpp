/*
 * Checks polyline and smoothed paths through their public calls: length, points and tangents by
 * distance or by fraction, closing, JSON reading and loading by name. The geometry tests build
 * paths from literal points whose lengths can be worked out by hand. The reading tests pair each
 * bad text with a log message, since a failed read still returns a path object, an empty one, and
 * the log alone tells why.
 */
#include "platform/kits/path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/log/log.h"
#include "tests/support/headless.h"

namespace {

using pf::kits::Path;

void expectNear(pf::Vec3 got, pf::Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(PathTest, ALinearPathMeasuresItsLegs) {
    // The legs are 3 and 4 long, so distance 5 lies 2 up the second leg at (3, 2, 0), and fraction
    // 0.5 is distance 3.5, at (3, 0.5, 0).
    Path p({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, Path::Kind::Linear);
    EXPECT_FLOAT_EQ(p.length(), 7);
    expectNear(p.pointAtDistance(0), {0, 0, 0});
    expectNear(p.pointAtDistance(1.5f), {1.5f, 0, 0});
    expectNear(p.pointAtDistance(5), {3, 2, 0});
    expectNear(p.pointAtDistance(99), {3, 4, 0});  // clamped at the ends
    expectNear(p.pointAtDistance(-1), {0, 0, 0});
    expectNear(p.pointAt(0.5f), {3, 0.5f, 0});
    expectNear(p.tangentAt(0.2f), {1, 0, 0});
    expectNear(p.tangentAt(0.9f), {0, 1, 0});
}

TEST(PathTest, AClosedPathReturnsToItsStartAndWraps) {
    // Closing adds a fourth leg from (0, 0, 2) back to the start, which makes 8. Distance 7 is
    // halfway along that leg; 9 wraps to 1 instead of stopping at the end as an open path does.
    Path p({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, Path::Kind::Linear, true);
    EXPECT_FLOAT_EQ(p.length(), 8);
    expectNear(p.pointAtDistance(7), {0, 0, 1});
    expectNear(p.pointAtDistance(9), {1, 0, 0});
    expectNear(p.pointAt(1), {0, 0, 0});
}

TEST(PathTest, ACatmullRomPathPassesThroughItsPointsAndIsLongerThanItsChords) {
    const std::vector<pf::Vec3> pts{{0, 0, 0}, {2, 0, 2}, {4, 0, 0}, {6, 0, 2}};
    Path curve(pts, Path::Kind::CatmullRom);
    Path chords(pts, Path::Kind::Linear);
    EXPECT_GT(curve.length(), chords.length());
    // The three chords are about 2.83 each, 8.49 in all, so the curve must stay below about 10.18.
    EXPECT_LT(curve.length(), chords.length() * 1.2f);
    expectNear(curve.pointAt(0), pts.front());
    expectNear(curve.pointAt(1), pts.back());
    // Every control point lies on the sampled curve.
    for (const pf::Vec3& c : pts) {
        // Starts above any distance in this small layout, so the first sample always replaces it.
        float best = 1e9f;
        for (const pf::Vec3& s : curve.samples()) best = std::min(best, pf::math::distance(s, c));
        EXPECT_LT(best, 1e-4f) << pf::math::toString(c);
    }
    // Even speed: equal fractions are equal lengths of curve.
    float a = 0, b = 0;
    for (int i = 0; i < 50; ++i) {
        // Adds up fifty short chords over the first half of the fractions, while b does the same
        // from 0.5 to 1.
        a += pf::math::distance(curve.pointAt(i / 100.0f), curve.pointAt((i + 1) / 100.0f));
        b += pf::math::distance(curve.pointAt((i + 50) / 100.0f), curve.pointAt((i + 51) / 100.0f));
    }
    EXPECT_NEAR(a, b, curve.length() * 0.01f);
}

TEST(PathTest, FewerThanTwoPointsIsEmpty) {
    EXPECT_TRUE(Path().empty());
    Path one({{1, 2, 3}});
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(one.length(), 0);
    // A single point still counts as empty with no length, yet it is returned for any fraction;
    // with no points the origin is.
    expectNear(one.pointAt(0.5f), {1, 2, 3});
    expectNear(Path().pointAt(0.5f), {0, 0, 0});
}

TEST(PathTest, ItsJsonIsReadAndEveryBadFileGivesAnEmptyPathWithAnError) {
    pf::log::Capture log;
    auto good = Path::fromJson(R"({"kind": "Linear", "closed": false, "duration": 2.5,
                                   "points": [[0, 0, 0], [0, 0, 5]]})",
                               "good");
    EXPECT_EQ(good->kind(), Path::Kind::Linear);
    EXPECT_FLOAT_EQ(good->length(), 5);
    EXPECT_FLOAT_EQ(good->duration, 2.5f);
    // Without a "kind" key the path is read as CatmullRom.
    EXPECT_EQ(Path::fromJson(R"({"points": [[0,0,0],[1,0,0]]})", "plain")->kind(), Path::Kind::CatmullRom);
    EXPECT_TRUE(log.lines().empty());

    // Each text is paired with a piece of the message it must cause. The 1e300 case is valid JSON
    // but too large for a float.
    const std::pair<const char*, const char*> bad[] = {
        {"{", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"kind": "Bezier", "points": [[0,0,0],[1,0,0]]})", "\"kind\""},
        {R"({"closed": 1, "points": [[0,0,0],[1,0,0]]})", "\"closed\""},
        {R"({"duration": -1, "points": [[0,0,0],[1,0,0]]})", "\"duration\""},
        {R"({"duration": "3", "points": [[0,0,0],[1,0,0]]})", "\"duration\""},
        {R"({"kind": "Linear"})", "no \"points\""},
        {R"({"points": [[0,0,0]]})", "fewer than two points"},
        {R"({"points": [[0,0,0],[1,0]]})", "point 1"},
        {R"({"points": [[0,0,0],[1,"0",0]]})", "point 1"},
        {R"({"points": [[0,0,0],[1e300,0,0]]})", "point 1"},
    };
    for (const auto& [text, why] : bad) {
        // Without this, a message from an earlier case could satisfy the checks of this one.
        log.clear();
        auto p = Path::fromJson(text, "broken.json");
        EXPECT_TRUE(p->empty()) << text;
        EXPECT_TRUE(log.contains("Path 'broken.json'")) << text;
        EXPECT_TRUE(log.contains(why)) << text << " should say " << why;
    }
    log.clear();
    Path::fromJson(R"({"points": [[0,0,0],[1,0,0]], "speed": 3})", "typo");
    EXPECT_TRUE(log.contains("unknown key \"speed\""));
}

TEST(PathTest, AssetsAreLoadedByNameAndAMissingOneIsEmpty) {
    testing_support::Headless h;
    auto walk = Path::load("HomeWalk");
    EXPECT_FALSE(walk->empty());
    EXPECT_GT(walk->length(), 5);
    EXPECT_FLOAT_EQ(walk->duration, 6);
    h.log().clear();
    EXPECT_TRUE(Path::load("NoSuchPath")->empty());
    EXPECT_TRUE(h.log().contains("paths/NoSuchPath.json could not be read"));
    // A name that climbs out of the folder is refused as a name, with a different message from a
    // file that cannot be read.
    EXPECT_TRUE(Path::load("../anim/PlayerAnimator")->empty());
    EXPECT_TRUE(h.log().contains("not a path name"));
}

}  // namespace
