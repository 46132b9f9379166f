#include "analysis/Pipeline.h"

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "readers/DeferredUnits.h"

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

// Reads handed to the pipeline: read `unit.index` yields index % 4 polygons and, every fifth, a
// note; one of depth 1 fails. The reads run on the threads; what they yield takes their place.
std::atomic<int> readsRun{0};

void ReadForTest(const detail::UnitBytes& unit, detail::InputContext&, const PolygonVisitor& visit,
                 const NoteSink& note) {
    ++readsRun;
    if (unit.depth == 1) {
        throw InputError("read " + std::to_string(unit.index) + " failed");
    }
    for (std::size_t k = 0; k < unit.index % 4; ++k) {
        PlanPolygon polygon = RegularPolygon(static_cast<int>(k), 4);
        polygon.name = "r" + std::to_string(unit.index) + "." + std::to_string(k);
        visit(std::move(polygon));
    }
    if (unit.index % 5 == 0) {
        note({MessageCode::kSkippedGeometry, "", "", "note of r" + std::to_string(unit.index)});
    }
}

// Runs after every read before it: says how many have run.
void CountReads(const detail::UnitBytes&, detail::InputContext&, const PolygonVisitor&,
                const NoteSink& note) {
    note({MessageCode::kSkippedGeometry, "", "", "after " + std::to_string(readsRun.load())});
}

DeferredRead TestRead(std::size_t index, bool fails = false) {
    DeferredRead read;
    read.reader = ReadForTest;
    read.unit.index = index;
    read.unit.depth = fails ? 1 : 0;
    read.context = std::make_shared<detail::InputContext>();
    return read;
}

// Reads, polygons and notes come out in the order submitted, whatever the jobs, the polygons
// numbered in that order from 0 after each BeginInput; a read that must come after those before
// it sees them all run; a failed read ends the items there.
TEST(PipelineTest, DeferredReadsTakeTheirPlaceAndTheirNumbers) {
    const WarningRoute route;
    for (const unsigned jobs : {1u, 2u, 4u, 8u}) {
        for (const int failing : {-1, 0, 77, 299}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + ", failing " + std::to_string(failing));
            readsRun = 0;
            std::vector<std::string> delivered;
            std::vector<std::string> expected;
            std::string error;
            int index = 0;
            try {
                AnalysisPipeline pipeline(jobs, [&](PipelineItem& item) {
                    delivered.push_back(item.isNote ? item.note.text
                                                    : item.polygon.name + " #" +
                                                          std::to_string(item.report.index));
                });
                for (std::size_t i = 0; i < 300; ++i) {
                    if (i == 150) {
                        pipeline.BeginInput();
                        index = 0;
                    }
                    if (i % 7 == 3) {
                        PlanPolygon polygon = RegularPolygon(0, 4);
                        polygon.name = "d" + std::to_string(i);
                        pipeline.SubmitPolygon(std::move(polygon), "test", -1);
                        expected.push_back("d" + std::to_string(i) + " #" +
                                           std::to_string(index++));
                    }
                    pipeline.SubmitRead(TestRead(i, static_cast<int>(i) == failing), "test");
                    for (std::size_t k = 0; k < i % 4; ++k) {
                        expected.push_back("r" + std::to_string(i) + "." + std::to_string(k) +
                                           " #" + std::to_string(index++));
                    }
                    if (i % 5 == 0) {
                        expected.push_back("note of r" + std::to_string(i));
                    }
                }
                DeferredRead last;
                last.reader = CountReads;
                last.context = std::make_shared<detail::InputContext>();
                last.afterThoseBefore = true;
                pipeline.SubmitRead(std::move(last), "test");
                expected.push_back("after 300");
                pipeline.Finish();
            } catch (const InputError& e) {
                error = e.what();
            }
            if (failing < 0) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(delivered, expected);
                continue;
            }
            EXPECT_EQ(error, "read " + std::to_string(failing) + " failed");
            // Everything before the failed read, nothing of it or after it.
            std::size_t before = 0;
            const std::string first = "r" + std::to_string(failing) + ".";
            while (before < expected.size() && expected[before].rfind(first, 0) != 0 &&
                   expected[before] != "note of r" + std::to_string(failing) &&
                   expected[before].rfind("d" + std::to_string(failing + 1), 0) != 0) {
                ++before;
            }
            EXPECT_EQ(delivered,
                      std::vector<std::string>(expected.begin(),
                                               expected.begin() + static_cast<long>(before)));
        }
    }
}

}  // namespace
}  // namespace tamo::tool
