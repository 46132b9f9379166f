/*
 * Turns JSON values into checked numbers and refuses bad ones with a message that names the place.
 * The checks throw through Place::Fail, so a number that is returned has passed them; the
 * offending value reaches the message through Described and Shown, which keep it short however
 * large it is.
 */
#include "readers/JsonValues.h"

#include "text/Text.h"

namespace tamo::tool::detail {

namespace {

// Writes `value` as JSON, but only two levels deep and only until `out` is long enough for a
// message: a deeply nested value is neither shown whole nor walked whole.
void AppendShort(const Dom& value, int depth, std::string& out) {
    // A scalar is written whole, so a long string can take `out` past 40 characters; Shown cuts
    // it. Invalid UTF-8 is replaced, since dump would otherwise throw in place of the message
    // being built.
    if (!value.is_structured()) {
        out += value.dump(-1, ' ', false, Dom::error_handler_t::replace);
        return;
    }
    const bool array = value.is_array();
    // At depth 0 only an empty container is still written out: from depth 2, [[1, [2]]] becomes
    // [[1, [...]]].
    if (depth == 0 && !value.empty()) {
        out += array ? "[...]" : "{...}";
        return;
    }
    out += array ? "[" : "{";
    bool first = true;
    for (auto item = value.begin(); item != value.end() && out.size() < 40; ++item) {
        out += first ? "" : ", ";
        if (!array) {
            out += Dom(item.key()).dump(-1, ' ', false, Dom::error_handler_t::replace) + ": ";
        }
        AppendShort(item.value(), depth - 1, out);
        first = false;
    }
    out += array ? "]" : "}";
}

}  // namespace

std::string Shown(const Dom& value) {
    std::string text;
    AppendShort(value, 2, text);
    // 37 characters and three dots make 40.
    if (text.size() > 40) {
        text = text.substr(0, 37) + "...";
    }
    return PrintableText(text);
}

std::string Described(const Dom& value) {
    switch (value.type()) {
        case Dom::value_t::array:
            return "an array";
        case Dom::value_t::object:
            return "an object";
        case Dom::value_t::string:
            return "the string " + Shown(value);
        default:
            return Shown(value);
    }
}

double ReadNumber(const Dom& value, const Place& place, const char* what, double limit,
                  const char* limitText) {
    if (!value.is_number()) {
        place.Fail(std::string(what) + " must be a number, not " + Described(value));
    }
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        place.Fail(std::string(what) + " is not a finite number");
    }
    if (std::fabs(number) > limit) {
        place.Fail(std::string(what) + " " + Shown(value) + " is beyond +/-" + limitText);
    }
    return number;
}

double ReadCoordinate(const Dom& value, const Place& place, const char* what) {
    // HUGE_VAL switches off ReadNumber's limit, as the bound holds in millimetres: 2e6 in a
    // document in metres passes here and is refused below as 2e9.
    const double number = ReadNumber(value, place, what, HUGE_VAL, kMaxCoordinateText);
    const double millimetres = number * place.Unit();
    if (!(std::fabs(millimetres) <= kMaxCoordinate)) {
        place.Fail(std::string(what) + " " + Shown(value) + " is beyond +/-" + kMaxCoordinateText +
                   (place.Unit() == 1.0 ? "" : " once in millimetres"));
    }
    return millimetres;
}

void CheckKeys(const Dom& object, const Place& place, const std::set<std::string>& known,
               const char* hint) {
    // Dom keeps members in a std::map, so the key refused is the first unknown one in sorted
    // order, not in the input's order.
    for (const auto& item : object.items()) {
        if (known.count(item.key()) == 0) {
            place.Fail("unknown key " + QuotedName(item.key()) + " (" + hint + ")");
        }
    }
}

}  // namespace tamo::tool::detail
