#include "analysis/Pipeline.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamo::tool {
namespace {

// A convex polygon of one loop of `vertices` points on a circle, named by `index`.
PlanPolygon RegularPolygon(int index, int vertices) {
    PlanPolygon polygon;
    polygon.name = "p" + std::to_string(index);
    PlanLoop loop;
    for (int i = 0; i < vertices; ++i) {
        const double angle = 2 * std::acos(-1.0) * i / vertices;
        loop.vertices.push_back({1000 * std::cos(angle), 1000 * std::sin(angle), 0.0});
    }
    polygon.loops.push_back(loop);
    return polygon;
}

// The vertices of polygon i: mostly small, every 50th larger than a whole batch, so that
// batches close on items, on vertices and around a polygon of its own.
int VerticesOf(int i) {
    return i % 50 == 7 ? static_cast<int>(AnalysisPipeline::kBatchVertices) + 5
                       : (i % 5 == 0 ? 900 : 4);
}

// What reached `deliver`, in order: a polygon by its name and prepared text, a note by itself.
struct Delivered {
    std::vector<std::string> items;
    std::size_t vertices = 0;
};

// Every item is handed on once, in the order submitted, with what prepare made of its report
// on the analysing thread; while submitting, the pipeline holds no more than its window of
// batches and the one it is filling.
TEST(PipelineTest, HandsEverythingOnInOrderWithinItsWindow) {
    const WarningRoute route;
    for (const unsigned jobs : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Delivered delivered;
        std::vector<std::string> expected;
        std::size_t submittedVertices = 0;
        std::size_t mostHeld = 0;
        {
            AnalysisPipeline pipeline(
                jobs,
                [&](PipelineItem& item) {
                    if (item.isNote) {
                        delivered.items.push_back(item.note.Line());
                        return;
                    }
                    delivered.items.push_back(item.polygon.name + " " + item.text);
                    delivered.vertices += item.polygon.loops[0].vertices.size();
                },
                [](PipelineItem& item) {
                    item.text = std::to_string(item.report.loops[0].vertexCount);
                });
            for (int i = 0; i < 1500; ++i) {
                if (i % 37 == 0) {
                    pipeline.SubmitNote(
                        {MessageCode::kSkippedGeometry, "", "", "note " + std::to_string(i)});
                    expected.push_back("note " + std::to_string(i));
                }
                pipeline.SubmitPolygon(RegularPolygon(i, VerticesOf(i)), "test", i);
                expected.push_back("p" + std::to_string(i) + " " + std::to_string(VerticesOf(i)));
                submittedVertices += static_cast<std::size_t>(VerticesOf(i));
                mostHeld = std::max(mostHeld, submittedVertices - delivered.vertices);
            }
            pipeline.Finish();
            // The largest polygon is a batch of its own and may come on top of full ones.
            const std::size_t bound = (pipeline.Window() + 1) * AnalysisPipeline::kBatchVertices +
                                      static_cast<std::size_t>(VerticesOf(7));
            EXPECT_LE(mostHeld, bound);
        }
        EXPECT_EQ(delivered.items, expected);
    }
}

// A failure reaches the submitting thread in its place: the items before it are handed on,
// none after it, whether it comes at the start, inside or at the end of a batch.
TEST(PipelineTest, FailureStopsTheItemsAfterIt) {
    const WarningRoute route;
    for (const unsigned jobs : {1u, 4u}) {
        for (const int failing : {0, 10, 63, 64, 130}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + ", failing " + std::to_string(failing));
            std::vector<int> delivered;
            bool thrown = false;
            try {
                AnalysisPipeline pipeline(
                    jobs, [&](PipelineItem& item) { delivered.push_back(item.report.index); },
                    [failing](PipelineItem& item) {
                        if (item.report.index == failing) {
                            throw std::runtime_error("prepare failed");
                        }
                    });
                for (int i = 0; i < 200; ++i) {
                    pipeline.SubmitPolygon(RegularPolygon(i, 4), "test", i);
                }
                pipeline.Finish();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "prepare failed");
                thrown = true;
            }
            EXPECT_TRUE(thrown);
            ASSERT_EQ(delivered.size(), static_cast<std::size_t>(failing));
            for (int i = 0; i < failing; ++i) {
                EXPECT_EQ(delivered[static_cast<std::size_t>(i)], i);
            }
        }
    }
}

}  // namespace
}  // namespace tamo::tool
