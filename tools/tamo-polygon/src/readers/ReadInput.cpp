#include "readers/ReadInput.h"

#include <algorithm>
#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <utility>
#include <vector>

#include "io/Piece.h"
#include "model/PlanPolygon.h"
#include "text/Text.h"

namespace tamo::tool {

namespace {

// Up to `size` bytes from the start of `input`, fewer only where the input ends sooner.
std::string ReadHead(const ChunkedInput& input, std::size_t size) {
    std::string head(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = input.read(&head[got], size - got);
        if (n == 0) {
            break;
        }
        got += n;
    }
    head.resize(got);
    return head;
}

// The input as it was before its head was read: `head` first, then the rest of `input`. A rewind
// starts the original again and drops the head, which the original then gives once more.
ChunkedInput WithHead(const ChunkedInput& input, std::string head) {
    struct State {
        std::string head;
        std::size_t served = 0;
    };
    auto state = std::make_shared<State>();
    state->head = std::move(head);
    ChunkedInput whole;
    whole.read = [state, read = input.read](char* buffer, std::size_t size) -> std::size_t {
        if (state->served < state->head.size()) {
            const std::size_t n = std::min(size, state->head.size() - state->served);
            state->head.copy(buffer, n, state->served);
            state->served += n;
            return n;
        }
        return read(buffer, size);
    };
    if (input.rewind) {
        whole.rewind = [state, rewind = input.rewind] {
            state->head.clear();
            state->served = 0;
            return rewind();
        };
    }
    return whole;
}

// Serves `head`, then the input's pieces, as a stream for the DXF reader. A read error of the
// input (an InputError from `read`) leaves through the stream's read, given badbit among the
// stream's exceptions.
class ChunkedBuffer : public std::streambuf {
public:
    static constexpr std::size_t kPiece = kPieceBytes;

    ChunkedBuffer(const ChunkedInput& input, std::string head)
        : m_input(input), m_data(std::move(head)) {
        setg(m_data.data(), m_data.data(), m_data.data() + m_data.size());
    }

protected:
    int_type underflow() override {
        m_data.resize(kPiece);
        const std::size_t n = m_input.read(m_data.data(), m_data.size());
        if (n == 0) {
            setg(m_data.data(), m_data.data(), m_data.data());
            return traits_type::eof();
        }
        setg(m_data.data(), m_data.data(), m_data.data() + n);
        return traits_type::to_int_type(m_data[0]);
    }

private:
    const ChunkedInput& m_input;
    std::string m_data;
};

std::size_t ReadDrawing(const ChunkedInput& input, std::string head, const std::string& source,
                        const DxfOptions& options, const PolygonVisitor& visit,
                        const NoteSink& note) {
    ChunkedBuffer buffer(input, std::move(head));
    std::istream in(&buffer);
    in.exceptions(std::ios::badbit);
    // Which patterns selected something, told once per layer in a row (a drawing's polygons come
    // mostly layer by layer).
    std::vector<bool> matched(options.layers.size(), false);
    std::string lastLayer;
    bool first = true;
    const std::size_t count = ForEachDxfPolygon(
        in, source, options,
        [&](PlanPolygon&& polygon) {
            if (first || polygon.layer != lastLayer) {
                for (std::size_t i = 0; i < options.layers.size(); ++i) {
                    matched[i] = matched[i] || LayerMatches(options.layers[i], polygon.layer);
                }
                lastLayer = polygon.layer;
                first = false;
            }
            visit(std::move(polygon));
        },
        note);
    if (note) {
        for (std::size_t i = 0; i < options.layers.size(); ++i) {
            if (!matched[i]) {
                note({MessageCode::kUnmatchedLayer, source, "",
                      "--layer " + QuotedName(options.layers[i]) + " matches no polygon's layer"});
            }
        }
    }
    return count;
}

// Refuses an input whose head is neither DXF nor the start of JSON text: after an optional UTF-8
// byte order mark and white space, a plan or GeoJSON starts with '{' (or '[', which the JSON
// reader then refuses with its own message). Where the head is only white space, what follows
// decides, so the JSON reader reads it. The place is that of the first other byte, its column
// in bytes after the byte order mark.
void RefuseUnknownFormat(const std::string& head, const std::string& source) {
    const std::string bom = "\xEF\xBB\xBF";
    if (head.compare(0, 2, "\xFF\xFE") == 0 || head.compare(0, 2, "\xFE\xFF") == 0) {
        throw InputError(source +
                         ": not a plan, GeoJSON or DXF file: UTF-16 text (the tool reads "
                         "UTF-8)");
    }
    const std::size_t start = head.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
    const std::size_t at = head.find_first_not_of(" \t\r\n", start);
    if (at == std::string::npos || head[at] == '{' || head[at] == '[' ||
        (at == start && head[at] == '\x1E')) {
        return;
    }
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                     head.begin() + static_cast<std::ptrdiff_t>(start),
                                     head.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const std::size_t lineStart = head.rfind('\n', at);
    const std::size_t column = at - (lineStart == std::string::npos ? start : lineStart + 1) + 1;
    // A few bytes to show, not cut inside a UTF-8 sequence.
    std::size_t shown = std::min<std::size_t>(16, head.size() - at);
    while (shown > 1 && at + shown < head.size() &&
           (static_cast<unsigned char>(head[at + shown]) & 0xC0u) == 0x80u) {
        --shown;
    }
    throw InputError(source + ":" + std::to_string(line) + ":" + std::to_string(column) +
                     ": not a plan, GeoJSON or DXF file: it starts with " +
                     QuotedName(head.substr(at, shown)));
}

}  // namespace

std::size_t ReadInput(const ChunkedInput& input, const std::string& source,
                      const InputOptions& options, const PolygonVisitor& visit,
                      const NoteSink& note, const DeferSink& defer) {
    std::string head = ReadHead(input, kFormatHeadBytes);
    if (note && options.dxf.gap > 0.0 && !options.dxf.regions) {
        note({MessageCode::kOptionNotUsed, source, "",
              "--gap bridges the linework of --regions only, so it is not used"});
    }
    if (DetectDxf(head) != DxfKind::kNone) {
        return ReadDrawing(input, std::move(head), source, options.dxf, visit, note);
    }
    RefuseUnknownFormat(head, source);
    if (note && !options.dxf.layers.empty()) {
        note({MessageCode::kOptionNotUsed, source, "",
              "not DXF, so --layer is not used (a plan or GeoJSON has no layers)"});
    }
    if (note && options.dxf.nest) {
        note({MessageCode::kOptionNotUsed, source, "",
              "not DXF, so --nest is not used (a plan's or GeoJSON's polygons have their loops "
              "already)"});
    }
    if (note && options.dxf.flatten) {
        note({MessageCode::kOptionNotUsed, source, "",
              "not DXF, so --flatten is not used (a plan's or GeoJSON's loops are flat)"});
    }
    if (note && options.dxf.regions) {
        note({MessageCode::kOptionNotUsed, source, "",
              "not DXF, so --regions is not used (a plan's or GeoJSON's polygons have their "
              "loops already)"});
    }
    return ReadPolygons(WithHead(input, std::move(head)), source, visit, note, options.plan, defer);
}

}  // namespace tamo::tool
