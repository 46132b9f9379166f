// tamo-polygon's DXF reader on arbitrary bytes, with and without nesting and read through a
// stream that hands out pieces of a size the input chooses; the first polygons are analysed.
//
// Bad input must end as an InputError whose message is one printable line naming the source;
// every polygon handed on has a name in UTF-8, loops of two vertices or more, finite coordinates
// within the coordinate limit, bulges within ±1e3 and a name that starts with its layer; reading in
// pieces must give what reading the whole text gives, and so must reading with a sink told what the
// drawing holds; nesting must regroup the same loops, neither losing nor adding one. Any other
// exception escapes and counts as a crash.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "BrelMathInterface/Constants.h"
#include "FuzzSupport.h"
#include "analysis/Analysis.h"
#include "readers/DxfReader.h"
#include "text/Text.h"

namespace tamo::fuzz {
namespace {

const std::string kSource = "fuzz-input.dxf";

// Hands out the text `piece` bytes at a time, as a pipe would.
class PieceBuffer : public std::streambuf {
public:
    PieceBuffer(const std::string& text, std::size_t piece) : m_text(text), m_piece(piece) {}

protected:
    int_type underflow() override {
        if (m_offset >= m_text.size()) {
            return traits_type::eof();
        }
        const std::size_t n = std::min(m_piece, m_text.size() - m_offset);
        char* start = const_cast<char*>(m_text.data()) + m_offset;
        setg(start, start, start + n);
        m_offset += n;
        return traits_type::to_int_type(*start);
    }

private:
    const std::string& m_text;
    std::size_t m_piece;
    std::size_t m_offset = 0;
};

struct Reading {
    std::vector<tool::PlanPolygon> polygons;
    std::vector<std::string> notes;
    std::string error;  // empty when the reader took the text
};

// Names reach the output as UTF-8, whatever code page the drawing names.
bool IsUtf8(const std::string& text) {
    unsigned int code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = tool::DecodeUtf8(text, i, code);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

void CheckPolygon(const tool::PlanPolygon& polygon) {
    TAMO_FUZZ_CHECK(polygon.name.rfind(polygon.layer + " #", 0) == 0);
    TAMO_FUZZ_CHECK(IsUtf8(polygon.name));
    TAMO_FUZZ_CHECK(!polygon.loops.empty());
    for (const tool::PlanLoop& loop : polygon.loops) {
        TAMO_FUZZ_CHECK(loop.vertices.size() >= 2);
        for (const tool::PlanVertex& vertex : loop.vertices) {
            TAMO_FUZZ_CHECK(std::fabs(vertex.x) <= tool::kMaxCoordinate);
            TAMO_FUZZ_CHECK(std::fabs(vertex.y) <= tool::kMaxCoordinate);
            TAMO_FUZZ_CHECK(std::fabs(vertex.bulge) <= 1e3);
        }
    }
}

Reading Read(std::istream& in, const tool::DxfOptions& options) {
    Reading reading;
    try {
        const std::size_t count = tool::ForEachDxfPolygon(
            in, kSource, options,
            [&](tool::PlanPolygon&& polygon) {
                CheckPolygon(polygon);
                reading.polygons.push_back(std::move(polygon));
            },
            [&](const std::string& note) { reading.notes.push_back(note); });
        TAMO_FUZZ_CHECK(count == reading.polygons.size());
    } catch (const tool::InputError& error) {
        reading.error = error.what();
        TAMO_FUZZ_CHECK(reading.error.rfind(kSource + ":", 0) == 0);
        TAMO_FUZZ_CHECK(reading.error.find('\n') == std::string::npos);
        TAMO_FUZZ_CHECK(tool::PrintableText(reading.error) == reading.error);
    }
    return reading;
}

bool Same(const tool::PlanLoop& a, const tool::PlanLoop& b) {
    if (a.closed != b.closed || a.vertices.size() != b.vertices.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.vertices.size(); ++k) {
        const tool::PlanVertex& va = a.vertices[k];
        const tool::PlanVertex& vb = b.vertices[k];
        if (va.x != vb.x || va.y != vb.y || va.bulge != vb.bulge) {
            return false;
        }
    }
    return true;
}

std::size_t LoopCount(const Reading& reading) {
    std::size_t count = 0;
    for (const tool::PlanPolygon& polygon : reading.polygons) {
        count += polygon.loops.size();
    }
    return count;
}

}  // namespace
}  // namespace tamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamo;
    using namespace tamo::fuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    tool::DxfOptions options;
    options.joinTolerance = brel::Constants::LENGTH_EPS;

    std::istringstream whole(text);
    const Reading flat = Read(whole, options);

    // The first byte chooses the pieces.
    PieceBuffer buffer(text, size == 0 ? 1 : 1 + data[0] % 61);
    std::istream pieces(&buffer);
    const Reading streamed = Read(pieces, options);
    TAMO_FUZZ_CHECK(streamed.error == flat.error);
    TAMO_FUZZ_CHECK(streamed.notes == flat.notes);
    TAMO_FUZZ_CHECK(streamed.polygons.size() == flat.polygons.size());
    for (std::size_t i = 0; i < flat.polygons.size(); ++i) {
        TAMO_FUZZ_CHECK(streamed.polygons[i].name == flat.polygons[i].name);
        TAMO_FUZZ_CHECK(Same(streamed.polygons[i].loops[0], flat.polygons[i].loops[0]));
    }

    // Told what the drawing holds, the reader reads the same; the LAYER table is then read on
    // the way, which may only refuse an entry too large to hold. A drawing read to its end with
    // skipped entities says so in a note (its own, or a count of them, as for paper space).
    tool::DxfOptions watching = options;
    std::size_t begun = 0;
    std::size_t skipped = 0;
    watching.seen.begin = [&begun] { ++begun; };
    watching.seen.layer = [](const std::string&) {};
    watching.seen.entity = [&skipped](const tool::DxfEntitySeen& entity) {
        skipped += entity.skipped ? 1 : 0;
    };
    std::istringstream watchedText(text);
    const Reading watched = Read(watchedText, watching);
    TAMO_FUZZ_CHECK(begun <= 1);
    TAMO_FUZZ_CHECK(!watched.error.empty() || skipped == 0 || !watched.notes.empty());
    if (watched.error.empty() && flat.error.empty()) {
        TAMO_FUZZ_CHECK(watched.notes == flat.notes);
        TAMO_FUZZ_CHECK(watched.polygons.size() == flat.polygons.size());
        for (std::size_t i = 0; i < flat.polygons.size(); ++i) {
            TAMO_FUZZ_CHECK(watched.polygons[i].name == flat.polygons[i].name);
        }
    } else if (watched.error.find("more groups than") == std::string::npos) {
        TAMO_FUZZ_CHECK(watched.error == flat.error);
    }

    options.nest = true;
    std::istringstream again(text);
    const Reading nested = Read(again, options);
    // Nesting holds every closed loop to the end, so only its own limit may refuse more.
    if (nested.error.empty() && flat.error.empty()) {
        TAMO_FUZZ_CHECK(LoopCount(nested) == LoopCount(flat));
        TAMO_FUZZ_CHECK(nested.polygons.size() <= flat.polygons.size());
    } else if (nested.error.find("held for nesting") == std::string::npos) {
        TAMO_FUZZ_CHECK(nested.error == flat.error);
    }

    // The analysis takes whatever the reader hands on (the first few, to keep runs quick).
    for (std::size_t i = 0; i < std::min<std::size_t>(nested.polygons.size(), 8); ++i) {
        try {
            (void)tool::Analyse(nested.polygons[i], kSource, static_cast<int>(i));
        } catch (const tool::InputError&) {
            TAMO_FUZZ_CHECK(!"Analyse throws no InputError");
        } catch (const std::runtime_error&) {
            // The platform did not take the shape, as Analyse allows.
        }
    }
    return 0;
}
