// The region arrangement on generated plans, for each size asked: the lines, the crossing and
// touching points, the faces, the seconds for Add and Build, the time per line and the peak
// resident memory of the process so far.
//   - walls: n x n rooms of 3 m, each wall a line of its own between two nodes (2 n (n + 1)
//     lines), every fifth one drawn a second time from its middle to 1 m past its end (an
//     overlap and a stub);
//   - streets: n + 1 long lines each way 100 m apart, and every tenth diagonal: (n + 1)^2 and
//     more crossings, each line split at hundreds of them.
//
//   tamo_bench_regions [walls|streets] [SIZE...]   (lines; default walls 10000 100000 1000000)
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "loops/Regions.h"

namespace {

std::vector<tamo::tool::ChainEdge> WallGrid(std::size_t lines) {
    // 2 n (n + 1) lines, plus a fifth of them again.
    const auto n = static_cast<std::size_t>(
        std::ceil((std::sqrt(2.0 * static_cast<double>(lines) + 1.0) - 1.0) / 2.0));
    std::vector<tamo::tool::ChainEdge> edges;
    constexpr double kRoom = 3000.0;
    for (std::size_t i = 0; i <= n; ++i) {
        for (std::size_t j = 0; j <= n; ++j) {
            const double x = kRoom * static_cast<double>(i);
            const double y = kRoom * static_cast<double>(j);
            if (i < n) {
                edges.push_back({x, y, x + kRoom, y, 0.0});
            }
            if (j < n) {
                edges.push_back({x, y, x, y + kRoom, 0.0});
            }
            if ((i + j) % 5 == 0 && i < n) {
                edges.push_back({x + 0.5 * kRoom, y, x + kRoom + 1000.0, y, 0.0});
            }
        }
    }
    return edges;
}

std::vector<tamo::tool::ChainEdge> StreetGrid(std::size_t lines) {
    const auto n = static_cast<std::size_t>(std::ceil(static_cast<double>(lines) / 2.1));
    std::vector<tamo::tool::ChainEdge> edges;
    constexpr double kBlock = 100000.0;
    const double side = kBlock * static_cast<double>(n);
    for (std::size_t i = 0; i <= n; ++i) {
        const double at = kBlock * static_cast<double>(i);
        edges.push_back({0.0, at, side, at, 0.0});
        edges.push_back({at, 0.0, at, side, 0.0});
        if (i % 10 == 0) {
            edges.push_back({at, 0.0, 0.0, at, 0.0});
        }
    }
    return edges;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    bool streets = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "streets" || arg == "walls") {
            streets = arg == "streets";
        } else {
            sizes.push_back(std::stoul(arg));
        }
    }
    if (sizes.empty()) {
        sizes = {10000, 100000, 1000000};
    }
    std::printf("%10s %12s %10s %10s %10s %12s %12s\n", "lines", "crossings", "faces", "add s",
                "build s", "ns/line", "peak MiB");
    for (std::size_t size : sizes) {
        const std::vector<tamo::tool::ChainEdge> edges =
            streets ? StreetGrid(size) : WallGrid(size);
        const auto start = std::chrono::steady_clock::now();
        tamo::tool::RegionBuilder builder(tamo::tool::RegionOptions{1.0});
        for (std::size_t i = 0; i < edges.size(); ++i) {
            builder.Add(edges[i], "WALLS", "grid:" + std::to_string(i + 1));
        }
        const auto added = std::chrono::steady_clock::now();
        std::size_t faces = 0;
        const tamo::tool::RegionStats stats =
            builder.Build([&faces](tamo::tool::PlanPolygon&&) { ++faces; });
        const auto built = std::chrono::steady_clock::now();
        const double addSeconds = std::chrono::duration<double>(added - start).count();
        const double buildSeconds = std::chrono::duration<double>(built - added).count();
        std::printf("%10zu %12zu %10zu %10.3f %10.3f %12.0f %12.1f\n", edges.size(),
                    stats.intersections, faces, addSeconds, buildSeconds,
                    1e9 * (addSeconds + buildSeconds) / static_cast<double>(edges.size()),
                    static_cast<double>(PeakKilobytes()) / 1024.0);
    }
    return EXIT_SUCCESS;
}
