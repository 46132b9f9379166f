#include "views/ReportRecord.h"

#include <utility>

#include "views/MessageText.h"
#include "views/ProblemText.h"

namespace tamo::tool {

namespace {

void AppendBox(JsonText& text, const Box2d& box) {
    text.OpenObject();
    text.Member("min", box.min);
    text.Member("max", box.max);
    text.Close();
}

void AppendSegment(JsonText& text, const Segment& segment) {
    text.OpenObject();
    text.Member("start", segment.start);
    text.Member("end", segment.end);
    text.Close();
}

void AppendClosing(JsonText& text, const ClosingReport& closing) {
    text.OpenObject();
    text.Member("accepted", closing.accepted);
    text.Key("segment");
    text.Value(closing.segment, AppendSegment);
    text.Member("curveCount", closing.curveCountAfter);
    text.Close();
}

void AppendLoop(JsonText& text, const LoopReport& loop) {
    text.OpenObject();
    text.Member("index", loop.index);
    text.Member("closed", loop.closed);
    text.Member("vertexCount", loop.vertexCount);
    text.Member("curveCount", loop.curveCount);
    text.Member("regularisedCurveCount", loop.regularisedCurveCount);
    text.Key("box");
    text.Value(loop.box, AppendBox);
    text.Member("anticlockwise", loop.anticlockwise);
    text.Member("rectangle", loop.rectangle);
    text.Member("centroid", loop.centroid);
    text.Member("longEdgeDirection", loop.longEdgeDirection);
    text.Key("closing");
    text.Value(loop.closing, AppendClosing);
    // Added after the first schema, so at the end: the orientation in words, zero area told.
    text.Member("orientation", OrientationText(loop));
    // The loop's quantities (mm^2, mm): null area for an open loop.
    text.Member("signedArea", loop.signedArea);
    text.Member("perimeter", loop.perimeter);
    text.Close();
}

void AppendWarning(JsonText& text, const PolygonReport& report, const WarningRecord& warning) {
    text.OpenObject();
    text.Key("loop");
    if (warning.loop < 0) {
        text.Null();  // a question about the whole polygon
    } else {
        text.Value(warning.loop);
    }
    text.Member("function", warning.function);
    text.Member("message", warning.message);
    text.Member("text", warning.text);
    // Added beside the library's record: its stable code and the sentence for people.
    text.Member("code", std::string(CodeName(CodeOf(warning))));
    text.Member("sentence", WarningSentence(report, warning));
    text.Close();
}

// A loop's index, null where there is none (-1).
void LoopOrNull(JsonText& text, int loop) {
    if (loop < 0) {
        text.Null();
    } else {
        text.Value(loop);
    }
}

void AppendProblem(JsonText& text, const Problem& problem) {
    text.OpenObject();
    text.Member("code", problem.code);
    text.Key("loop");
    LoopOrNull(text, problem.loop);
    text.Key("otherLoop");
    LoopOrNull(text, problem.otherLoop);
    text.Member("point", problem.point);
    text.Member("text", ProblemText(problem));
    text.Close();
}

// A text that may be empty: null where it is.
void TextOrNull(JsonText& text, const std::string& value) {
    if (value.empty()) {
        text.Null();
    } else {
        text.Value(value);
    }
}

template <class T, class Append>
void AppendArray(JsonText& text, const std::vector<T>& items, Append append) {
    text.OpenArray();
    for (const T& item : items) {
        text.Element();
        append(text, item);
    }
    text.Close();
}

}  // namespace

void AppendRecord(JsonText& text, const PolygonReport& report) {
    text.OpenObject();
    text.Member("source", report.source);
    text.Member("index", report.index);
    text.Member("name", report.name);
    text.Member("loopCount", report.loopCount);
    text.Member("curveCount", report.curveCount);
    text.Member("allCurvesCount", report.allCurvesCount);
    text.Member("traversedCurveCount", report.traversedCurveCount);
    text.Member("rectangle", report.rectangle);
    text.Member("firstCurveEndTangent", report.firstCurveEndTangent);
    text.Key("loops");
    AppendArray(text, report.loops, AppendLoop);
    text.Key("warnings");
    AppendArray(text, report.warnings, [&report](JsonText& out, const WarningRecord& warning) {
        AppendWarning(out, report, warning);
    });
    // Added after the first schema, so at the end.
    text.Member("removedByRegularising", report.removedByRegularising);
    text.Key("indexShiftNote");
    TextOrNull(text, IndexShiftNote(report));
    // The drawing's layer; null where the input has none (plans, GeoJSON).
    text.Key("layer");
    TextOrNull(text, report.layer);
    // The polygon's quantities (mm^2, mm); null net area where a loop is open, null extent
    // where no loop has a box.
    text.Member("netArea", report.netArea);
    text.Member("edgeLength", report.edgeLength);
    text.Key("extent");
    text.Value(report.extent, AppendBox);
    // The shape's faults, with their places (analysis/Problem.h).
    text.Key("problems");
    AppendArray(text, report.problems, AppendProblem);
    text.Close();
}

namespace {

// The members of one set of totals, in the object the caller opened.
void AppendTotals(JsonText& text, const QuantityTotals& totals) {
    text.Member("polygons", totals.polygons);
    text.Member("loops", totals.loops);
    text.Member("netArea", totals.netArea);
    text.Member("withoutArea", totals.withoutArea);
    text.Member("edgeLength", totals.edgeLength);
    text.Key("extent");
    text.Value(totals.extent, AppendBox);
}

}  // namespace

void AppendInputTotals(JsonText& text, const std::vector<InputTotals>& inputs) {
    AppendArray(text, inputs, [](JsonText& inputText, const InputTotals& input) {
        inputText.OpenObject();
        inputText.Member("source", input.source);
        AppendTotals(inputText, input.totals);
        inputText.Key("layers");
        AppendArray(inputText, input.layers, [](JsonText& layerText, const LayerTotals& layer) {
            layerText.OpenObject();
            layerText.Key("layer");
            TextOrNull(layerText, layer.layer);
            AppendTotals(layerText, layer.totals);
            layerText.Close();
        });
        inputText.Close();
    });
}

void AppendNote(JsonText& text, const Note& note) {
    text.OpenObject();
    text.Member("code", std::string(CodeName(note.code)));
    for (const auto& [key, value] :
         {std::pair<const char*, const std::string*>{"source", &note.source},
          {"place", &note.place}}) {
        text.Key(key);
        if (value->empty()) {
            text.Null();
        } else {
            text.Value(*value);
        }
    }
    text.Member("text", note.text);
    text.Close();
}

std::string RecordText(const PolygonReport& report, JsonLayout layout, const std::string& indent) {
    std::string out;
    JsonText text(out, layout, indent);
    AppendRecord(text, report);
    return out;
}

}  // namespace tamo::tool
