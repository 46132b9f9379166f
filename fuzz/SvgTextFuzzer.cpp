// tamo-polygon's picture on arbitrary names: the input is a polygon's name and file name, the
// picture is parsed with libxml2.
//
// The picture must be well-formed XML whatever the name holds; the name must read back from
// its data-name attribute as valid UTF-8 of XML characters only, and as the input itself where
// the input was valid UTF-8 of XML characters.

#include <cstdint>
#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "FuzzSupport.h"
#include "analysis/Analysis.h"
#include "readers/Plan.h"
#include "text/Text.h"
#include "views/SvgPicture.h"

namespace tamo::fuzz {
namespace {

bool IsXmlChar(unsigned int code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Whether `text` is valid UTF-8 of XML characters only.
bool IsXmlText(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned int code = 0;
        const std::size_t length = tool::DecodeUtf8(text, i, code);
        if (length == 0 || !IsXmlChar(code)) {
            return false;
        }
        i += length;
    }
    return true;
}

void IgnoreXmlError(void*, const char*, ...) {}

// The answers for one square, asked once: the name is all that changes.
const tool::PolygonReport& SquareReport() {
    static const tool::PolygonReport report =
        tool::Analyse({"square", {{true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}}}}, "plan.json", 0);
    return report;
}

}  // namespace
}  // namespace tamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamo;
    using namespace tamo::fuzz;
    const std::string name(reinterpret_cast<const char*>(data), size);
    tool::PlanPolygon polygon{name, {{true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}}}};
    tool::PolygonReport report = SquareReport();
    report.name = name;
    report.source = name;
    tool::SvgPicture picture;
    picture.Add(polygon, report);
    const std::string svg = picture.Render();

    xmlSetGenericErrorFunc(nullptr, IgnoreXmlError);
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "picture.svg", nullptr,
                      XML_PARSE_NONET | XML_PARSE_HUGE),
        xmlFreeDoc);
    TAMO_FUZZ_CHECK(doc != nullptr);
    // The polygon's group is the first element after the background.
    xmlNodePtr group = xmlDocGetRootElement(doc.get())->children;
    while (group != nullptr &&
           (group->type != XML_ELEMENT_NODE ||
            xmlStrcmp(group->name, reinterpret_cast<const xmlChar*>("g")) != 0)) {
        group = group->next;
    }
    TAMO_FUZZ_CHECK(group != nullptr);
    xmlChar* value = xmlGetProp(group, reinterpret_cast<const xmlChar*>("data-name"));
    TAMO_FUZZ_CHECK(value != nullptr);
    const std::string readBack = reinterpret_cast<const char*>(value);
    xmlFree(value);
    TAMO_FUZZ_CHECK(IsXmlText(readBack));
    TAMO_FUZZ_CHECK(!IsXmlText(name) || readBack == name);
    return 0;
}
