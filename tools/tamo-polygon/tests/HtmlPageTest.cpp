#include "views/HtmlPage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "text/Text.h"
#include "views/ReportWriter.h"

#ifdef TAMO_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#endif

namespace tamo::tool {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// A slab with an arc edge and a clockwise opening, an open chain, and a narrow open strip whose
// closing the library refuses (with a warning).
std::vector<PlanPolygon> Fixture() {
    return {{"slab",
             {{true, {{0, 0}, {8000, 0}, {8000, 6000, 0.25}, {0, 6000}}},
              {true, {{5000, 2000}, {5000, 3200}, {6500, 3200.0004}, {6500, 2000}}}}},
            {"edge", {{false, {{9000, 0}, {12000, 0}, {12000, 2000}}}}},
            {"shim", {{false, {{0, -1000}, {3000, -1000}, {3000, -999.5}, {200, -999.5}}}}}};
}

struct Page {
    std::string html;
    std::vector<PolygonReport> reports;
    // The --json report of the same polygons and notes, parsed.
    nlohmann::ordered_json json;
};

Page Render(const std::vector<PlanPolygon>& polygons, const std::vector<std::string>& notes = {}) {
    Page page;
    std::ostringstream out;
    std::ostringstream report;
    HtmlPage view(out);
    const std::unique_ptr<ReportWriter> writer = MakeJsonWriter(report, "1");
    for (const PlanPolygon& polygon : polygons) {
        page.reports.push_back(
            Analyse(polygon, "plan.json", static_cast<int>(page.reports.size())));
        view.Add(polygon, page.reports.back());
        writer->Add(page.reports.back());
    }
    for (const std::string& note : notes) {
        const Note skipped{MessageCode::kSkippedGeometry, "", "", note};
        view.AddNote(skipped);
        writer->AddNote(skipped);
    }
    view.Finish();
    writer->Finish();
    page.html = out.str();
    page.json = nlohmann::ordered_json::parse(report.str());
    return page;
}

// The text of the <script> element with the given id, cut out by its tags: the page is the
// tool's own, and its data elements end at the first "</script>".
std::string ScriptText(const std::string& html, const std::string& id) {
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const std::size_t start = html.find(open);
    if (start == std::string::npos) {
        ADD_FAILURE() << "no script " << id;
        return "";
    }
    const std::size_t from = start + open.size();
    return html.substr(from, html.find("</script>", from) - from);
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// The code points of `html` that an HTML parser reports as errors in its input, in decimal: the
// controls but for white space, and the noncharacters.
std::string RawParseErrors(const std::string& html) {
    std::string found;
    for (std::size_t i = 0; i < html.size();) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(html, i, code);
        const bool control =
            (code < 0x20 && code != '\t' && code != '\n' && code != '\f' && code != '\r') ||
            (code >= 0x7F && code <= 0x9F);
        const bool noncharacter = (code >= 0xFDD0 && code <= 0xFDEF) || code % 0x10000 >= 0xFFFE;
        if (length == 0 || control || noncharacter) {
            found += std::to_string(code) + ' ';
        }
        i += std::max<std::size_t>(length, 1);
    }
    return found;
}

#ifdef TAMO_HAVE_LIBXML2
// What libxml2's HTML parser makes of a page: its complaints, and every element's name with
// its attributes and text, in document order.
struct ParsedHtml {
    std::vector<std::string> errors;
    struct Element {
        std::string name;
        std::map<std::string, std::string> attributes;
        std::string text;
    };
    std::vector<Element> elements;

    std::vector<const Element*> Named(const std::string& name) const {
        std::vector<const Element*> found;
        for (const Element& element : elements) {
            if (element.name == name) {
                found.push_back(&element);
            }
        }
        return found;
    }
};

void CollectError(void* context, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    static_cast<ParsedHtml*>(context)->errors.push_back(buffer);
}

ParsedHtml ParseHtml(const std::string& html) {
    ParsedHtml parsed;
    xmlSetGenericErrorFunc(&parsed, CollectError);
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                       HTML_PARSE_NONET),
        xmlFreeDoc);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    if (!doc) {
        parsed.errors.push_back("no document");
        return parsed;
    }
    std::vector<xmlNodePtr> pending{xmlDocGetRootElement(doc.get())};
    while (!pending.empty()) {
        xmlNodePtr node = pending.front();
        pending.erase(pending.begin());
        if (node == nullptr || node->type != XML_ELEMENT_NODE) {
            continue;
        }
        ParsedHtml::Element element;
        element.name = reinterpret_cast<const char*>(node->name);
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
            xmlChar* value = xmlNodeListGetString(doc.get(), a->children, 1);
            element.attributes[reinterpret_cast<const char*>(a->name)] =
                value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
        }
        xmlChar* content = xmlNodeGetContent(node);
        element.text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        parsed.elements.push_back(std::move(element));
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            children.push_back(child);
        }
        pending.insert(pending.begin(), children.begin(), children.end());
    }
    return parsed;
}
#endif

TEST(HtmlPageTest, EachRecordIsTheJsonReportsRecordWithTheGeometryAsRead) {
    const Page page = Render(Fixture(), {"skipped a LineString"});
    const json data = json::parse(ScriptText(page.html, "tamo-polygons"));
    ASSERT_EQ(data.size(), page.reports.size());
    const std::vector<PlanPolygon> polygons = Fixture();
    // The records in the page's order of keys.
    const auto records = nlohmann::ordered_json::parse(ScriptText(page.html, "tamo-polygons"));
    ASSERT_EQ(page.json["polygons"].size(), polygons.size());
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        SCOPED_TRACE(polygons[p].name);
        // The same value as the --json report's record, key for key in the same order.
        EXPECT_EQ(records[p]["report"], page.json["polygons"][p]);
        const json& geometry = data[p]["geometry"];
        ASSERT_EQ(geometry.size(), polygons[p].loops.size());
        for (std::size_t l = 0; l < polygons[p].loops.size(); ++l) {
            const std::vector<PlanVertex>& vertices = polygons[p].loops[l].vertices;
            const json& xy = geometry[l]["xy"];
            ASSERT_EQ(xy.size(), 2 * vertices.size());
            json bulges = json::array();
            for (std::size_t v = 0; v < vertices.size(); ++v) {
                // Coordinates to 0.001 mm: half of that is the most rounding may move them.
                EXPECT_NEAR(xy[2 * v].get<double>(), vertices[v].x, 0.0005);
                EXPECT_NEAR(xy[2 * v + 1].get<double>(), vertices[v].y, 0.0005);
                if (vertices[v].bulge != 0.0) {
                    bulges.push_back(v);
                    bulges.push_back(vertices[v].bulge);
                }
            }
            // Arcs exact, and only where there are arcs.
            EXPECT_EQ(geometry[l].contains("bulge"), !bulges.empty());
            if (!bulges.empty()) {
                EXPECT_EQ(geometry[l]["bulge"], bulges);
            }
        }
    }
    // The rest of the report: the --json report's notes, summary and totals, the same values.
    const json rest = json::parse(ScriptText(page.html, "tamo-report"));
    EXPECT_EQ(testing::NoteLines(rest["notes"]), std::vector<std::string>{"skipped a LineString"});
    for (const char* key : {"notes", "summary", "totals"}) {
        EXPECT_EQ(rest[key], json(page.json[key])) << key;
    }
    // The codes whose warnings and notes are problems, as the code table has them.
    std::vector<std::string> worthALook;
    for (const MessageKind& kind : MessageKinds()) {
        if (kind.worthALook) {
            worthALook.emplace_back(kind.name);
        }
    }
    EXPECT_EQ(rest["worthALook"], json(worthALook));
    EXPECT_THAT(rest["worthALook"], ::testing::Contains("narrow-closing"));
    EXPECT_THAT(rest["worthALook"], Not(::testing::Contains("skipped-geometry")));
    // The refused strip is in the data as the report has it: the page's problem list reads it.
    EXPECT_EQ(data[2]["report"]["loops"][0]["closing"]["accepted"], false);
    EXPECT_FALSE(data[2]["report"]["warnings"].empty());
}

TEST(HtmlPageTest, ThePageLoadsNothing) {
    const Page page = Render(Fixture());
    // A policy that forbids every request, and any inline style or script but the page's own,
    // each named by its hash (the browser test checks the hashes).
    EXPECT_TRUE(std::regex_search(
        page.html,
        std::regex("<meta http-equiv=\"Content-Security-Policy\" "
                   "content=\"default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]{43}='; "
                   "style-src 'sha256-[A-Za-z0-9+/]{43}='; img-src data:\">")));
    // Every address in the page is the SVG namespace, which names and loads nothing.
    const std::regex address("[a-zA-Z][a-zA-Z0-9+.-]*://[^\"' )]*");
    for (auto it = std::sregex_iterator(page.html.begin(), page.html.end(), address);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(it->str(), "http://www.w3.org/2000/svg");
    }
    for (const char* loader : {"<link", "<iframe", "<img", "<object", "<embed", "@import", "url(",
                               "fetch(", "XMLHttpRequest", "import(", "src=", "href="}) {
        EXPECT_THAT(page.html, Not(HasSubstr(loader))) << loader;
    }
#ifdef TAMO_HAVE_LIBXML2
    const ParsedHtml parsed = ParseHtml(page.html);
    EXPECT_THAT(parsed.errors, ::testing::IsEmpty());
    const auto scripts = parsed.Named("script");
    ASSERT_EQ(scripts.size(), 3u);
    for (const auto* script : scripts) {
        EXPECT_EQ(script->attributes.count("src"), 0u);
    }
    EXPECT_EQ(parsed.Named("style").size(), 1u);
    // The markup the script draws into and reads from.
    for (const char* id : {"view", "fit", "search", "search-results", "problems", "details"}) {
        const bool present = std::any_of(
            parsed.elements.begin(), parsed.elements.end(), [&](const ParsedHtml::Element& e) {
                return e.attributes.count("id") && e.attributes.at("id") == id;
            });
        EXPECT_TRUE(present) << id;
    }
#endif
}

// Names that would end the data element, open a comment or a CDATA section, look like markup
// or entities, or are no valid UTF-8 or JSON text on their own.
TEST(HtmlPageTest, NoNameCanEndItsElementOrChangeThePage) {
    struct Case {
        const char* what;
        std::string name;
        bool valid = true;  // UTF-8, so that it reads back as itself
    };
    const Case cases[] = {
        {"closing tag", "</script><script>alert(1)</script>"},
        {"closing tag in capitals", "</SCRIPT ><img src=x onerror=alert(1)>"},
        {"comment", "<!-- x"},
        {"CDATA end", "]]>"},
        {"entity", "&lt;&amp;"},
        {"quotes and backslash", "\"'\\"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9"},
        {"control characters", std::string("a\0b\x1b\n", 5)},
        {"invalid UTF-8", "\xFF\xC0\x80", false},
        {"noncharacters U+FFFE, U+FFFF, U+FDD0, U+1FFFE",
         "a\xEF\xBF\xBE"
         "b\xEF\xBF\xBF"
         "c\xEF\xB7\x90"
         "d\xF0\x9F\xBF\xBE"},
        {"DEL and C1 controls",
         "a\x7F"
         "b\xC2\x85"
         "c\xC2\x9F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Page page = Render({{c.name, {{true, {{0, 0}, {10, 0}, {10, 10}}}}}}, {c.name});
        // The page's own three scripts end where they should, and nothing else does.
        EXPECT_EQ(Count(page.html, "</script"), 3u);
        EXPECT_EQ(Count(page.html, "<!--"), 0u);
        EXPECT_EQ(RawParseErrors(page.html), "");
        const json data = json::parse(ScriptText(page.html, "tamo-polygons"));
        // As the JSON report gives the name: itself, invalid UTF-8 as U+FFFD.
        EXPECT_EQ(data[0]["report"]["name"].get<std::string>(),
                  page.json["polygons"][0]["name"].get<std::string>());
        if (c.valid) {
            EXPECT_EQ(data[0]["report"]["name"], c.name);
        }
        EXPECT_EQ(json::parse(ScriptText(page.html, "tamo-report"))["notes"].size(), 1u);
#ifdef TAMO_HAVE_LIBXML2
        const ParsedHtml parsed = ParseHtml(page.html);
        EXPECT_THAT(parsed.errors, ::testing::IsEmpty());
        EXPECT_EQ(parsed.Named("script").size(), 3u);
        EXPECT_TRUE(parsed.Named("img").empty());
#endif
    }
}

TEST(HtmlPageTest, ScriptSafeJsonKeepsTheValue) {
    const json value = {{"a<b", "</script>&"}, {"n", {1.5, nullptr}}};
    const std::string safe = ScriptSafeJson(value.dump());
    EXPECT_EQ(safe.find_first_of("<>&"), std::string::npos);
    EXPECT_EQ(json::parse(safe), value);
}

TEST(HtmlPageTest, APageOfNothingIsStillAPage) {
    const Page page = Render({});
    EXPECT_EQ(json::parse(ScriptText(page.html, "tamo-polygons")), json::array());
    EXPECT_EQ(json::parse(ScriptText(page.html, "tamo-report"))["notes"], json::array());
    EXPECT_THAT(page.html, HasSubstr("</html>\n"));
#ifdef TAMO_HAVE_LIBXML2
    EXPECT_THAT(ParseHtml(page.html).errors, ::testing::IsEmpty());
#endif
}

// ---- --html FILE through the whole command line -----------------------------------------------

const char* const kTwoPlots =
    R"({"polygons": [{"name": "plot <A>", "loops": [{"vertices": [[0, 0], [400, 0], [400, 400]]}]},
                     {"name": "shim", "loops": [{"closed": false, "vertices": [[0, -1000],
                      [3000, -1000], [3000, -999.5], [200, -999.5]]}]}]})";

TEST(HtmlPageOptionTest, ThePageHoldsTheRunsJsonReportPolygonByPolygon) {
    const testing::fs::path dir = testing::ScratchDir();
    testing::WriteFile(dir / "plan.json", kTwoPlots);
    testing::fs::current_path(dir);
    const testing::RunResult run =
        testing::RunInProcess({"--json", "-o", "report.json", "--html", "plan.html", "plan.json"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string html = testing::ReadFile(dir / "plan.html");
    const json data = json::parse(ScriptText(html, "tamo-polygons"));
    const json report = json::parse(testing::ReadFile(dir / "report.json"));
    ASSERT_EQ(data.size(), report["polygons"].size());
    for (std::size_t p = 0; p < data.size(); ++p) {
        EXPECT_EQ(data[p]["report"], report["polygons"][p]);
    }
    const json rest = json::parse(ScriptText(html, "tamo-report"));
    for (const char* key : {"notes", "summary", "totals"}) {
        EXPECT_EQ(rest[key], report[key]) << key;
    }
    EXPECT_THAT(html, HasSubstr("</html>\n"));
}

// The page is refused, and nothing at all written, wherever the report or the picture would be.
TEST(HtmlPageOptionTest, APageThatWouldOverwriteAnInputOrAnotherOutputIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"no file name",
         {"plan.json", "--html"},
         "tamo-polygon: option '--html' needs a file name (try 'tamo-polygon --help')\n"},
        {"the report's name",
         {"-o", "out", "--html", "./out", "plan.json"},
         "tamo-polygon: error: ./out: cannot write: same file as the report out\n"},
        {"the picture's name",
         {"--svg", "out", "--html", "sub/../out", "plan.json"},
         "tamo-polygon: error: sub/../out: cannot write: same file as the picture out\n"},
        {"the input",
         {"--html", "plan.json", "plan.json"},
         "tamo-polygon: error: plan.json: cannot write: same file as the input plan.json\n"},
        {"the picture under another name",
         {"--svg", "picture.svg", "--html", "linked.html", "plan.json"},
         "tamo-polygon: error: linked.html: cannot write: same file as the picture "
         "picture.svg\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::fs::path dir = testing::ScratchDir();
        testing::WriteFile(dir / "plan.json", kTwoPlots);
        testing::WriteFile(dir / "picture.svg", "old picture");
        testing::fs::create_directory(dir / "sub");
        testing::fs::create_hard_link(dir / "picture.svg", dir / "linked.html");
        testing::fs::current_path(dir);
        const testing::RunResult run = testing::RunInProcess(c.args);
        EXPECT_EQ(run.status, kExitBadInput);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(testing::ReadFile(dir / "plan.json"), kTwoPlots);
        EXPECT_EQ(testing::ReadFile(dir / "picture.svg"), "old picture");
        EXPECT_FALSE(testing::fs::exists(dir / "out"));
    }
}

TEST(HtmlPageOptionTest, BadInputLeavesAnOldPageAsItWas) {
    const testing::fs::path dir = testing::ScratchDir();
    testing::WriteFile(dir / "good.json", kTwoPlots);
    // The fault comes after a good polygon, whose record the page had already taken.
    testing::WriteFile(dir / "bad.json",
                       R"({"polygons": [{"loops": [{"vertices": [[0, 0], [1, 0], [1, 1]]}]},
                                        {"loops": 3}]})");
    testing::WriteFile(dir / "plan.html", "old page");
    testing::fs::current_path(dir);
    const testing::RunResult run =
        testing::RunInProcess({"--html", "plan.html", "-o", "report.txt", "good.json", "bad.json"});
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_THAT(run.err, HasSubstr("bad.json: polygon 1"));
    EXPECT_EQ(testing::ReadFile(dir / "plan.html"), "old page");
    std::set<std::string> files;
    for (const auto& entry : testing::fs::directory_iterator(dir)) {
        files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"bad.json", "good.json", "plan.html"}));
}

}  // namespace
}  // namespace tamo::tool
