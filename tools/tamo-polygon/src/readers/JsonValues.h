#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/PlanPolygon.h"
#include "readers/ReaderPool.h"

// What both JSON formats, the plan and GeoJSON, read their values with: the document type, the
// place a message names, numbers and keys checked against the format, values shown in messages.
namespace tamo::tool::detail {

// The reader's documents: nlohmann's JSON values with their memory from the ReaderPool.
using Dom = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                 std::uint64_t, double, ReaderAllocator>;

// The same value as the other type, for the public functions that take or give nlohmann::json.
// Without recursion, as the reader builds its documents, so that depth costs no stack.
template <class To, class From>
To Converted(const From& value) {
    using Type = nlohmann::detail::value_t;
    To result;
    std::vector<std::pair<const From*, To*>> todo{{&value, &result}};
    while (!todo.empty()) {
        const auto [from, to] = todo.back();
        todo.pop_back();
        switch (from->type()) {
            case Type::object:
                *to = To::object();
                for (auto member = from->begin(); member != from->end(); ++member) {
                    todo.emplace_back(&member.value(), &(*to)[member.key()]);
                }
                break;
            case Type::array:
                *to = To::array();
                // Sized once, so that the places handed out stay where they are.
                to->template get_ref<typename To::array_t&>().resize(from->size());
                for (std::size_t i = 0; i < from->size(); ++i) {
                    todo.emplace_back(&(*from)[i], &(*to)[i]);
                }
                break;
            case Type::string:
                *to = from->template get_ref<const std::string&>();
                break;
            case Type::boolean:
                *to = from->template get<bool>();
                break;
            case Type::number_integer:
                *to = from->template get<std::int64_t>();
                break;
            case Type::number_unsigned:
                *to = from->template get<std::uint64_t>();
                break;
            case Type::number_float:
                *to = from->template get<double>();
                break;
            case Type::binary:
                *to = To::binary(std::vector<std::uint8_t>(from->get_binary()));
                break;
            case Type::null:
            case Type::discarded:
                *to = nullptr;
                break;
        }
    }
    return result;
}

// kMaxCoordinate as a message says it.
inline constexpr const char* kMaxCoordinateText = "1e9 mm";

// A JSON value as it appears in a message: short, on one line.
std::string Shown(const Dom& value);

// What a value is, for "must be X, not ...": the value itself where it is short and plain.
std::string Described(const Dom& value);

// Where in a document a check failed, built up as the reader descends ("polygon 2 "slab", loop
// 1, vertex 3"), so that every message names the place without the callers repeating it; and the
// document's unit of length, which every place within it shares.
class Place {
public:
    // `unit`: millimetres per coordinate unit of the document (finite, > 0).
    Place(std::string source, std::string where, double unit = 1.0)
        : m_source(std::move(source)), m_where(std::move(where)), m_unit(unit) {}

    Place Then(const std::string& step) const {
        return Place(m_source, m_where.empty() ? step : m_where + ", " + step, m_unit);
    }

    [[noreturn]] void Fail(const std::string& why) const {
        throw InputError(m_source + ": " + (m_where.empty() ? "" : m_where + ": ") + why);
    }

    const std::string& Source() const { return m_source; }
    const std::string& Where() const { return m_where; }
    double Unit() const { return m_unit; }

private:
    std::string m_source;
    std::string m_where;
    double m_unit;
};

// `limit` is the largest magnitude allowed, `limitText` the same for people ("1e9 mm").
double ReadNumber(const Dom& value, const Place& place, const char* what, double limit,
                  const char* limitText);

// A coordinate in millimetres: `value` (in the document's unit, place.Unit()) scaled, then
// checked against kMaxCoordinate as ReadNumber checks it.
double ReadCoordinate(const Dom& value, const Place& place, const char* what);

// Refuses the first key of `object` that is not `known`; `hint` says which keys are.
void CheckKeys(const Dom& object, const Place& place, const std::set<std::string>& known,
               const char* hint);

// The number of `value` where it is one within +/-`limit`, the usual case, checked without
// building a place for the message; false where ReadNumber has something to say about it.
// Inline: the formats ask it of every coordinate.
inline bool PlainNumber(const Dom& value, double limit, double& number) {
    if (!value.is_number()) {
        return false;
    }
    number = value.get<double>();
    return std::isfinite(number) && std::fabs(number) <= limit;
}

// The same for a coordinate, scaled by `unit` (millimetres per unit) before the check against
// kMaxCoordinate; false where ReadCoordinate has something to say about it.
inline bool PlainCoordinate(const Dom& value, double unit, double& millimetres) {
    if (!value.is_number()) {
        return false;
    }
    millimetres = value.get<double>() * unit;
    return std::fabs(millimetres) <= kMaxCoordinate;
}

}  // namespace tamo::tool::detail
