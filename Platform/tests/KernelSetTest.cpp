// The loop kernels (box, area, moments) come in sets for wider and wider vector registers, of
// which the stand-in runs the widest the machine has. Every set must give the same bits as the
// baseline set on every loop: the lanes are the same sixteen whatever holds them, so a set that
// differs has a lane, an offset or a tail wrong, or has let the compiler fuse or reorder a sum.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Shapes.h"
#include "StandInMeasures.h"

namespace {

using namespace brel::test;
using brel::standin::KernelSetNames;
using brel::standin::UseKernelSet;

// Everything the kernels decide about one loop, as hexadecimal floating point.
std::string Answers(const brel::IPolyCurve& loop) {
    std::string text;
    char buffer[64];
    const auto add = [&](double value) {
        std::snprintf(buffer, sizeof buffer, " %a", value);
        text += buffer;
    };
    const brel::Box3d box = loop.GetBox();
    if (!box.IsEmpty()) {
        for (const double value :
             {box.GetMin().GetX(), box.GetMin().GetY(), box.GetMax().GetX(), box.GetMax().GetY()}) {
            add(value);
        }
    }
    add(brel::standin::SignedArea(loop));
    text += loop.IsAnticlockwise() ? " ccw" : " cw";
    auto polygon = brel::CreationSeam::CreateStandardPolygon();
    polygon->AddLoop(&loop);
    brel::Vector2d centroid;
    if (polygon->CalculateCentroid(centroid)) {
        add(centroid.GetX());
        add(centroid.GetY());
    }
    return text;
}

struct KernelCase {
    std::string name;
    Vertices vertices;
    bool closed = true;
};

// Loops of every length from 1 to 70 vertices and around 1,024 (full blocks of sixteen lanes and
// every tail), at sizes from 1e-3 to 1e6 mm and far from the origin, some with arcs, NaN or
// infinite corners, and loops beyond the double range that take the scaled path.
std::vector<KernelCase> Cases() {
    std::mt19937 random(20261225);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<KernelCase> cases;
    std::vector<int> lengths;
    for (int n = 1; n <= 70; ++n) {
        lengths.push_back(n);
    }
    for (const int n : {1007, 1023, 1024, 1025, 1040}) {
        lengths.push_back(n);
    }
    const double scales[] = {1e-3, 1.0, 1e6};
    const double offsets[] = {0.0, 3.5e7};
    for (const int n : lengths) {
        for (const double scale : scales) {
            for (const double offset : offsets) {
                Vertices vertices;
                for (int k = 0; k < n; ++k) {
                    const double angle = 2 * kPi * k / n;
                    const double radius = scale * (1.0 + 0.3 * unit(random));
                    vertices.push_back({offset + radius * std::cos(angle),
                                        offset / 3 + radius * std::sin(angle),
                                        k % 7 == 3 ? 0.2 * unit(random) : 0.0});
                }
                cases.push_back({"n" + std::to_string(n) + " scale " + std::to_string(scale) +
                                     " offset " + std::to_string(offset),
                                 vertices, n % 5 != 4});
            }
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const int n : {17, 33, 40}) {
        Vertices huge;
        Vertices tiny;
        Vertices special;
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * kPi * k / n;
            huge.push_back({1e300 * std::cos(angle), 1e300 * std::sin(angle)});
            tiny.push_back({1e-200 * std::cos(angle), 1e-200 * std::sin(angle)});
            special.push_back({k == 5 ? nan : std::cos(angle), k == 20 ? inf : std::sin(angle)});
        }
        cases.push_back({"huge n" + std::to_string(n), huge});
        cases.push_back({"tiny n" + std::to_string(n), tiny});
        cases.push_back({"NaN and inf n" + std::to_string(n), special});
    }
    return cases;
}

TEST(KernelSetTest, EverySetGivesTheBaselineBits) {
    const std::vector<std::string> names = KernelSetNames();
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(names.back(), "baseline");
    EXPECT_FALSE(UseKernelSet("no such set"));
    if (names.size() == 1) {
        GTEST_SKIP() << "this machine runs the baseline set only";
    }
    const std::vector<KernelCase> cases = Cases();
    std::vector<std::string> baseline;
    ASSERT_TRUE(UseKernelSet("baseline"));
    for (const KernelCase& c : cases) {
        baseline.push_back(Answers(*MakeLoop(c.vertices, c.closed)));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE("kernel set " + name);
        ASSERT_TRUE(UseKernelSet(name));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(Answers(*MakeLoop(cases[i].vertices, cases[i].closed)), baseline[i])
                << cases[i].name;
        }
    }
    // The widest again, as every other test runs.
    ASSERT_TRUE(UseKernelSet(names.front()));
}

}  // namespace
