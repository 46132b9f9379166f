#include "readers/Plan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "io/Piece.h"
#include "text/Text.h"

namespace tamo::tool {

using nlohmann::json;

namespace {

// Under a sanitizer the reader's documents take their memory from the system's allocator, so
// that the sanitizer sees every use of it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAMO_READER_POOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAMO_READER_POOL_PASS_THROUGH 1
#endif
#endif
#ifdef TAMO_READER_POOL_PASS_THROUGH
constexpr bool kPoolPassThrough = true;
#else
constexpr bool kPoolPassThrough = false;
#endif

// Memory for the reader's documents, which are made and let go of one unit (a feature, a plan's
// polygon) at a time: blocks freed on a thread are kept there, by size, for the next unit's,
// so that the many small arrays of positions cost no trip to the system's allocator. What is
// kept is the largest unit's document; the blocks go when the thread ends. A document is
// released on the thread that made it (the reader's are never handed to another thread).
class ReaderPool {
public:
    void* Take(std::size_t bytes) {
        if (kPoolPassThrough || bytes > kLargest) {
            return ::operator new(bytes);
        }
        const std::size_t size = SizeClass(bytes);
        if (Free* const free = m_free[size / kGrain]) {
            m_free[size / kGrain] = free->next;
            return free;
        }
        if (m_left < size) {
            m_blocks.push_back(std::make_unique<Chunk[]>(kBlock / sizeof(Chunk)));
            m_next = reinterpret_cast<char*>(m_blocks.back().get());
            m_left = kBlock;
        }
        void* const taken = m_next;
        m_next += size;
        m_left -= size;
        return taken;
    }

    void Give(void* memory, std::size_t bytes) noexcept {
        if (kPoolPassThrough || bytes > kLargest) {
            ::operator delete(memory);
            return;
        }
        Free* const free = static_cast<Free*>(memory);
        free->next = m_free[SizeClass(bytes) / kGrain];
        m_free[SizeClass(bytes) / kGrain] = free;
    }

    static ReaderPool& OfThisThread() {
        thread_local ReaderPool pool;
        return pool;
    }

private:
    static constexpr std::size_t kGrain = 16;  // every size a multiple, so every block aligned
    static constexpr std::size_t kLargest = 512;
    static constexpr std::size_t kBlock = std::size_t{64} << 10;

    struct Free {
        Free* next;
    };
    struct alignas(kGrain) Chunk {
        unsigned char bytes[kGrain];
    };

    static std::size_t SizeClass(std::size_t bytes) {
        return std::max<std::size_t>(1, (bytes + kGrain - 1) / kGrain) * kGrain;
    }

    std::array<Free*, kLargest / kGrain + 1> m_free{};
    std::vector<std::unique_ptr<Chunk[]>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

template <class T>
struct ReaderAllocator {
    using value_type = T;

    ReaderAllocator() = default;
    template <class U>
    ReaderAllocator(const ReaderAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(ReaderPool::OfThisThread().Take(n * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t n) noexcept {
        ReaderPool::OfThisThread().Give(memory, n * sizeof(T));
    }

    friend bool operator==(const ReaderAllocator&, const ReaderAllocator&) { return true; }
    friend bool operator!=(const ReaderAllocator&, const ReaderAllocator&) { return false; }
};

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

const char* const kMaxCoordinateText = "1e9 mm";

const std::set<std::string>& GeoJsonTypes() {
    static const std::set<std::string> types = {
        "FeatureCollection", "Feature",    "Polygon",         "MultiPolygon",      "Point",
        "MultiPoint",        "LineString", "MultiLineString", "GeometryCollection"};
    return types;
}

// Writes `value` as JSON, but only two levels deep and only until `out` is long enough for a
// message: a deeply nested value is neither shown whole nor walked whole.
void AppendShort(const Dom& value, int depth, std::string& out) {
    if (!value.is_structured()) {
        out += value.dump(-1, ' ', false, Dom::error_handler_t::replace);
        return;
    }
    const bool array = value.is_array();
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

// A JSON value as it appears in a message: short, on one line.
std::string Shown(const Dom& value) {
    std::string text;
    AppendShort(value, 2, text);
    if (text.size() > 40) {
        text = text.substr(0, 37) + "...";
    }
    return PrintableText(text);
}

// What a value is, for "must be X, not ...": the value itself where it is short and plain.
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

// Where in a document a check failed, built up as the reader descends ("polygon 2 "slab", loop
// 1, vertex 3"), so that every message names the place without the callers repeating it.
class Place {
public:
    Place(std::string source, std::string where)
        : m_source(std::move(source)), m_where(std::move(where)) {}

    Place Then(const std::string& step) const {
        return Place(m_source, m_where.empty() ? step : m_where + ", " + step);
    }

    [[noreturn]] void Fail(const std::string& why) const {
        throw InputError(m_source + ": " + (m_where.empty() ? "" : m_where + ": ") + why);
    }

    const std::string& Source() const { return m_source; }
    const std::string& Where() const { return m_where; }

private:
    std::string m_source;
    std::string m_where;
};

// `limit` is the largest magnitude allowed, `limitText` the same for people ("1e9 mm").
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

void CheckKeys(const Dom& object, const Place& place, const std::set<std::string>& known,
               const char* hint) {
    for (const auto& item : object.items()) {
        if (known.count(item.key()) == 0) {
            place.Fail("unknown key " + QuotedName(item.key()) + " (" + hint + ")");
        }
    }
}

// The number of `value` where it is one within +/-`limit`, the usual case, checked without
// building a place for the message; false where ReadNumber has something to say about it.
bool PlainNumber(const Dom& value, double limit, double& number) {
    if (!value.is_number()) {
        return false;
    }
    number = value.get<double>();
    return std::isfinite(number) && std::fabs(number) <= limit;
}

// ---- plan files -------------------------------------------------------------------------------

// A vertex that ReadPlanVertex takes as it is, read without a place (the message's place is
// built only for a vertex at fault).
bool ReadPlainPlanVertex(const Dom& value, PlanVertex& vertex) {
    if (!value.is_array() || value.size() < 2 || value.size() > 3) {
        return false;
    }
    return PlainNumber(value[0], kMaxCoordinate, vertex.x) &&
           PlainNumber(value[1], kMaxCoordinate, vertex.y) &&
           (value.size() == 2 || PlainNumber(value[2], kMaxBulge, vertex.bulge));
}

PlanVertex ReadPlanVertex(const Dom& value, const Place& place) {
    if (!value.is_array() || value.size() < 2 || value.size() > 3) {
        place.Fail("a vertex is [x, y] or [x, y, bulge], not " + Shown(value));
    }
    PlanVertex vertex;
    vertex.x = ReadNumber(value[0], place, "x", kMaxCoordinate, kMaxCoordinateText);
    vertex.y = ReadNumber(value[1], place, "y", kMaxCoordinate, kMaxCoordinateText);
    if (value.size() == 3) {
        vertex.bulge = ReadNumber(value[2], place, "bulge", kMaxBulge, "1e3");
    }
    return vertex;
}

PlanLoop ReadPlanLoop(const Dom& value, const Place& place) {
    if (!value.is_object()) {
        place.Fail("a loop is an object {\"closed\": ..., \"vertices\": [...]}, not " +
                   Described(value));
    }
    CheckKeys(value, place, {"closed", "vertices"}, "a loop has \"closed\" and \"vertices\"");
    PlanLoop loop;
    if (const auto closed = value.find("closed"); closed != value.end()) {
        if (!closed->is_boolean()) {
            place.Fail("\"closed\" must be true or false, not " + Shown(*closed));
        }
        loop.closed = closed->get<bool>();
    }
    const auto vertices = value.find("vertices");
    if (vertices == value.end()) {
        place.Fail("the loop has no \"vertices\"");
    }
    if (!vertices->is_array()) {
        place.Fail("\"vertices\" must be an array, not " + Described(*vertices));
    }
    if (vertices->empty()) {
        place.Fail("the loop is empty (no vertices)");
    }
    if (vertices->size() < 2) {
        place.Fail("a loop needs at least 2 vertices, this one has 1");
    }
    loop.vertices.resize(vertices->size());
    for (std::size_t i = 0; i < vertices->size(); ++i) {
        if (!ReadPlainPlanVertex((*vertices)[i], loop.vertices[i])) {
            loop.vertices[i] =
                ReadPlanVertex((*vertices)[i], place.Then("vertex " + std::to_string(i)));
        }
    }
    if (!loop.closed && loop.vertices.back().bulge != 0.0) {
        place.Then("vertex " + std::to_string(loop.vertices.size() - 1))
            .Fail("an open loop's last vertex has no edge to bend, so it takes no bulge");
    }
    return loop;
}

PlanPolygon ReadPlanPolygon(const Dom& value, std::size_t index, const Place& file) {
    Place place = file.Then("polygon " + std::to_string(index));
    if (!value.is_object()) {
        place.Fail("a polygon is an object {\"name\": ..., \"loops\": [...]}, not " +
                   Described(value));
    }
    PlanPolygon polygon;
    polygon.name = "polygon " + std::to_string(index);
    if (const auto name = value.find("name"); name != value.end()) {
        if (!name->is_string()) {
            place.Fail("\"name\" must be a string, not " + Shown(*name));
        }
        polygon.name = name->get<std::string>();
        place = file.Then("polygon " + std::to_string(index) + " " + QuotedName(polygon.name));
    }
    CheckKeys(value, place, {"name", "loops"}, "a polygon has \"name\" and \"loops\"");
    const auto loops = value.find("loops");
    if (loops == value.end()) {
        place.Fail("the polygon has no \"loops\"");
    }
    if (!loops->is_array()) {
        place.Fail("\"loops\" must be an array, not " + Described(*loops));
    }
    if (loops->empty()) {
        place.Fail("the polygon has no loops");
    }
    for (std::size_t i = 0; i < loops->size(); ++i) {
        polygon.loops.push_back(ReadPlanLoop((*loops)[i], place.Then("loop " + std::to_string(i))));
    }
    return polygon;
}

void CheckUnits(const Dom& document, const Place& file) {
    if (const auto units = document.find("units"); units != document.end() && *units != "mm") {
        file.Fail("\"units\" must be \"mm\", not " + Shown(*units));
    }
}

std::size_t ForEachPlanPolygon(const Dom& document, const Place& file,
                               const PolygonVisitor& visit) {
    CheckUnits(document, file);
    const Dom& polygons = document.at("polygons");
    if (!polygons.is_array()) {
        file.Fail("\"polygons\" must be an array, not " + Described(polygons));
    }
    if (polygons.empty()) {
        file.Fail("the plan has no polygons");
    }
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        visit(ReadPlanPolygon(polygons[i], i, file));
    }
    return polygons.size();
}

// ---- GeoJSON ----------------------------------------------------------------------------------

PlanVertex ReadPosition(const Dom& value, const Place& place) {
    // A third number is an altitude (never a bulge in GeoJSON); it plays no part in a plan.
    if (!value.is_array() || value.size() < 2) {
        place.Fail("a position is [x, y], not " + Shown(value));
    }
    PlanVertex vertex;
    vertex.x = ReadNumber(value[0], place, "x", kMaxCoordinate, kMaxCoordinateText);
    vertex.y = ReadNumber(value[1], place, "y", kMaxCoordinate, kMaxCoordinateText);
    for (std::size_t i = 2; i < value.size(); ++i) {
        ReadNumber(value[i], place, "altitude", kMaxCoordinate, kMaxCoordinateText);
    }
    return vertex;
}

// A position that ReadPosition takes as it is, read without a place (see ReadPlainPlanVertex).
bool ReadPlainPosition(const Dom& value, PlanVertex& vertex) {
    if (!value.is_array() || value.size() < 2) {
        return false;
    }
    double altitude = 0.0;
    for (std::size_t i = 2; i < value.size(); ++i) {
        if (!PlainNumber(value[i], kMaxCoordinate, altitude)) {
            return false;
        }
    }
    return PlainNumber(value[0], kMaxCoordinate, vertex.x) &&
           PlainNumber(value[1], kMaxCoordinate, vertex.y);
}

PlanLoop ReadRing(const Dom& value, const Place& place) {
    if (!value.is_array()) {
        place.Fail("a ring is an array of positions, not " + Described(value));
    }
    if (value.empty()) {
        place.Fail("the ring is empty (no positions)");
    }
    PlanLoop loop;
    loop.closed = true;
    loop.vertices.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!ReadPlainPosition(value[i], loop.vertices[i])) {
            loop.vertices[i] = ReadPosition(value[i], place.Then("position " + std::to_string(i)));
        }
    }
    // GeoJSON repeats the first position at the end; a loop closes by itself.
    const PlanVertex& first = loop.vertices.front();
    const PlanVertex& last = loop.vertices.back();
    if (loop.vertices.size() > 1 && first.x == last.x && first.y == last.y) {
        loop.vertices.pop_back();
    }
    // The first three distinct positions; -0 and 0 compare equal, so they are one.
    std::size_t distinct = 0;
    std::array<const PlanVertex*, 3> seen{};
    for (const PlanVertex& vertex : loop.vertices) {
        if (std::none_of(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(distinct),
                         [&vertex](const PlanVertex* other) {
                             return other->x == vertex.x && other->y == vertex.y;
                         })) {
            seen.at(distinct++) = &vertex;
            if (distinct == 3) {
                break;
            }
        }
    }
    if (distinct < 3) {
        place.Fail("a ring needs at least 3 distinct positions, this one has " +
                   std::to_string(distinct));
    }
    return loop;
}

PlanPolygon ReadGeoPolygon(const Dom& coordinates, std::string name, const Place& place) {
    if (!coordinates.is_array()) {
        place.Fail("\"coordinates\" must be an array of rings, not " + Described(coordinates));
    }
    if (coordinates.empty()) {
        place.Fail("the polygon has no rings");
    }
    PlanPolygon polygon;
    polygon.name = std::move(name);
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        polygon.loops.push_back(ReadRing(coordinates[i], place.Then("ring " + std::to_string(i))));
    }
    return polygon;
}

// Visits the polygons of one geometry object: one for a Polygon, one per part of a MultiPolygon,
// none (with a note) for the other types.
std::size_t VisitGeometry(const Dom& geometry, const std::string& name, const Place& place,
                          const PolygonVisitor& visit, const NoteSink& note) {
    if (geometry.is_null()) {
        if (note) {
            note(place.Source() + ": " + place.Where() + ": no geometry, skipped");
        }
        return 0;
    }
    if (!geometry.is_object()) {
        place.Fail("a geometry is an object, not " + Described(geometry));
    }
    const auto type = geometry.find("type");
    if (type == geometry.end() || !type->is_string()) {
        place.Fail("the geometry has no \"type\"");
    }
    const std::string typeName = type->get<std::string>();
    if (typeName != "Polygon" && typeName != "MultiPolygon") {
        if (GeoJsonTypes().count(typeName) == 0 || typeName == "Feature" ||
            typeName == "FeatureCollection") {
            place.Fail("unknown geometry type " + QuotedName(typeName));
        }
        if (note) {
            note(place.Source() + ": " + (place.Where().empty() ? "" : place.Where() + ": ") +
                 typeName + " skipped (only Polygon and MultiPolygon are read)");
        }
        return 0;
    }
    const auto coordinates = geometry.find("coordinates");
    if (coordinates == geometry.end()) {
        place.Fail("the " + typeName + " has no \"coordinates\"");
    }
    if (typeName == "Polygon") {
        visit(ReadGeoPolygon(*coordinates, name, place));
        return 1;
    }
    if (!coordinates->is_array() || coordinates->empty()) {
        place.Fail("a MultiPolygon's \"coordinates\" must be a non-empty array of polygons");
    }
    for (std::size_t i = 0; i < coordinates->size(); ++i) {
        const std::string part = "part " + std::to_string(i);
        std::string partName = name;
        partName += ' ';
        partName += part;
        visit(ReadGeoPolygon((*coordinates)[i], std::move(partName), place.Then(part)));
    }
    return coordinates->size();
}

std::string FeatureName(const Dom& feature, const std::string& fallback,
                        const std::string& nameProperty) {
    if (const auto properties = feature.find("properties");
        properties != feature.end() && properties->is_object()) {
        if (const auto name = properties->find(nameProperty); name != properties->end()) {
            if (name->is_string()) {
                return name->get<std::string>();
            }
            if (name->is_number()) {
                return name->dump();
            }
        }
    }
    if (const auto id = feature.find("id"); id != feature.end()) {
        if (id->is_string()) {
            return id->get<std::string>();
        }
        if (id->is_number()) {
            return id->dump();
        }
    }
    return fallback;
}

std::size_t VisitFeature(const Dom& feature, const std::string& fallbackName, const Place& place,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const std::string& nameProperty) {
    // Compared in place: a copy of the member (json::value) would copy whatever it holds.
    const auto type = feature.is_object() ? feature.find("type") : feature.end();
    if (!feature.is_object() || type == feature.end() || *type != "Feature") {
        place.Fail("a feature is an object with \"type\": \"Feature\", not " + Shown(feature));
    }
    const auto geometry = feature.find("geometry");
    if (geometry == feature.end()) {
        place.Fail("the feature has no \"geometry\"");
    }
    return VisitGeometry(*geometry, FeatureName(feature, fallbackName, nameProperty), place, visit,
                         note);
}

// A feature of a FeatureCollection: its fallback name and place are "feature N".
std::size_t VisitCollectionFeature(const Dom& feature, std::size_t index, const Place& file,
                                   const PolygonVisitor& visit, const NoteSink& note,
                                   const std::string& nameProperty) {
    const std::string fallback = "feature " + std::to_string(index);
    return VisitFeature(feature, fallback, file.Then(fallback), visit, note, nameProperty);
}

std::size_t ForEachGeoJsonPolygon(const Dom& document, const Place& file,
                                  const PolygonVisitor& visit, const NoteSink& note,
                                  const std::string& nameProperty) {
    const std::string type = document.at("type").get<std::string>();
    if (type == "Feature") {
        return VisitFeature(document, "feature", file, visit, note, nameProperty);
    }
    if (type != "FeatureCollection") {
        return VisitGeometry(document, type == "Polygon" ? "polygon" : "multipolygon", file, visit,
                             note);
    }
    const auto features = document.find("features");
    if (features == document.end() || !features->is_array()) {
        file.Fail("a FeatureCollection needs a \"features\" array");
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < features->size(); ++i) {
        count += VisitCollectionFeature((*features)[i], i, file, visit, note, nameProperty);
    }
    return count;
}

// What nlohmann says about the error, without its own prefix and position.
std::string ErrorDetail(const std::string& what) {
    std::size_t start = what.find("] ");
    start = start == std::string::npos ? 0 : start + 2;
    const std::size_t column = what.find("column ", start);
    if (column != std::string::npos) {
        const std::size_t colon = what.find(": ", column);
        if (colon != std::string::npos) {
            start = colon + 2;
        }
    }
    return PrintableText(what.substr(start));
}

bool IsJsonSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The input's bytes from the first one not yet released on, read in pieces as they are asked
// for, and the line and column of any of them. Memory: the bytes between the last released one
// and the furthest one asked for, which the reader keeps to about one piece.
class InputText {
public:
    static constexpr std::size_t kPiece = kPieceBytes;

    explicit InputText(const ChunkedInput& input) : m_input(input) {}

    // The byte at `offset` (not released), or -1 past the end.
    int At(std::size_t offset) {
        if (offset - m_base < m_bytes.size()) {
            return static_cast<unsigned char>(m_bytes[offset - m_base]);
        }
        return AtNewPiece(offset);
    }

    // The same for the lexer, which reads the bytes in order: it has then read up to here.
    int Lex(std::size_t offset) {
        m_lexed = offset + 1;
        return At(offset);
    }
    // Whether the lexer's next byte would be past the end.
    bool LexAtEnd(std::size_t offset) {
        if (At(offset) >= 0) {
            return false;
        }
        m_lexerAtEnd = true;
        return true;
    }

    // The end of the token the lexer has just read. A number ends only on the byte after it
    // (which the lexer reads and puts back), or at the end of the input.
    std::size_t LexedTokenEnd(bool number) const {
        return number && !m_lexerAtEnd ? m_lexed - 1 : m_lexed;
    }

    // Forgets the bytes before `offset`, counting their lines first.
    void Release(std::size_t offset) {
        offset = std::min(offset, m_base + m_bytes.size());
        if (offset < m_base + kPiece) {
            return;  // in whole pieces, so that the erase below stays rare
        }
        Count(offset);
        m_bytes.erase(0, offset - m_base);
        m_base = offset;
    }

    // "LINE:COLUMN" of the byte at `offset` (not released; the end of the input is a place too).
    std::string LineAndColumn(std::size_t offset) {
        At(offset);  // reads up to it where it exists
        const std::size_t known = std::min(offset, m_base + m_bytes.size());
        std::size_t line = m_line;
        long long lastNewline = m_lastNewline;
        for (std::size_t i = m_counted; i < known; ++i) {
            if (m_bytes[i - m_base] == '\n') {
                ++line;
                lastNewline = static_cast<long long>(i);
            }
        }
        const long long column = static_cast<long long>(offset) - lastNewline;
        return std::to_string(line) + ":" + std::to_string(column);
    }

    void Restart() {
        m_lexed = 0;
        m_lexerAtEnd = false;
        m_bytes.clear();
        m_base = 0;
        m_end = false;
        m_counted = 0;
        m_line = 1;
        m_lastNewline = -1;
    }

private:
    int AtNewPiece(std::size_t offset) {
        while (offset >= m_base + m_bytes.size()) {
            if (!ReadPiece()) {
                return -1;
            }
        }
        return static_cast<unsigned char>(m_bytes[offset - m_base]);
    }

    bool ReadPiece() {
        if (m_end) {
            return false;
        }
        m_piece.resize(kPiece);
        const std::size_t got = m_input.read(m_piece.data(), kPiece);
        m_bytes.append(m_piece.data(), got);
        m_end = got == 0;
        return got != 0;
    }

    // Counts the lines of the bytes before `offset` (at least m_counted, in the buffer).
    void Count(std::size_t offset) {
        for (std::size_t i = m_counted; i < offset; ++i) {
            if (m_bytes[i - m_base] == '\n') {
                ++m_line;
                m_lastNewline = static_cast<long long>(i);
            }
        }
        m_counted = std::max(m_counted, offset);
    }

    const ChunkedInput& m_input;
    std::vector<char> m_piece;  // what one read gives
    std::string m_bytes;
    std::size_t m_base = 0;  // the offset of m_bytes[0]
    bool m_end = false;
    std::size_t m_counted = 0;     // lines are counted before this offset
    std::size_t m_line = 1;        // of the byte at m_counted
    long long m_lastNewline = -1;  // the offset of the last line feed before m_counted
    std::size_t m_lexed = 0;       // the bytes before this offset the lexer has read
    bool m_lexerAtEnd = false;     // the lexer has found the end of the input
};

// The iterator nlohmann reads through: a position in an InputText, equal to the end one once
// there is no byte at it.
class InputIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    InputIterator() = default;
    InputIterator(InputText* text, std::size_t offset) : m_text(text), m_offset(offset) {}

    char operator*() const { return static_cast<char>(m_text->Lex(m_offset)); }
    InputIterator& operator++() {
        ++m_offset;
        return *this;
    }
    InputIterator operator++(int) {
        InputIterator before = *this;
        ++m_offset;
        return before;
    }
    bool operator==(const InputIterator& other) const { return AtEnd() == other.AtEnd(); }
    bool operator!=(const InputIterator& other) const { return !(*this == other); }

private:
    bool AtEnd() const { return m_text == nullptr || m_text->LexAtEnd(m_offset); }

    InputText* m_text = nullptr;
    std::size_t m_offset = 0;
};

}  // namespace
}  // namespace tamo::tool

NLOHMANN_JSON_NAMESPACE_BEGIN
namespace detail {

// The reader's lexer converts each number with std::from_chars rather than std::strtod: the same
// value (from_chars converts as strtod does in the C locale), found several times faster. What it
// does not take whole (beyond double's range, a locale's decimal comma) goes to strtod as before,
// so that an overflow still reads as infinite and is refused as a number beyond double's range.
// (GCC wants the attribute nlohmann's own declaration has, which its header names by a macro it
// takes back at its end; clang counts the parameters of the specialization otherwise.)
template <>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((nonnull(2)))
#endif
inline void
lexer<tamo::tool::Dom, iterator_input_adapter<tamo::tool::InputIterator>>::strtof(
    double& f, const char* str, char** endptr) noexcept {
    const char* const end = str + std::strlen(str);
    const std::from_chars_result result = std::from_chars(str, end, f);
    if (result.ec == std::errc() && result.ptr == end) {
        *endptr = const_cast<char*>(end);
        return;
    }
    f = std::strtod(str, endptr);
}

}  // namespace detail
NLOHMANN_JSON_NAMESPACE_END

namespace tamo::tool {
namespace {

// Reads JSON from nlohmann's SAX events and refuses on the way what ParseJson refuses (depth,
// duplicate keys, each at its token). nlohmann gives the events no place, so the reader follows
// the tokens through the bytes the lexer has read: each event comes as the lexer reaches the end
// of its token (one byte further for a number), and the token starts after the previous one
// (only white space, ',' and ':' lie between, and they have no event), which is looked for only
// where a message needs it.
//
// With `whole`, it builds the document as nlohmann's own DOM parser does (a stack of the open
// arrays and objects, no recursion). Otherwise it builds only one unit at a time: an element of
// a plan's "polygons" or of a FeatureCollection's "features", handed on as soon as it closes, or
// a member of the top object; the rest (members that play no part) is checked and forgotten.
class JsonReader : public nlohmann::json_sax<Dom> {
public:
    JsonReader(InputText& text, const std::string& source, bool whole, const PolygonVisitor* visit,
               const NoteSink* note, const ReadOptions& options)
        : m_text(text),
          m_source(source),
          m_file(source, ""),
          m_whole(whole),
          m_visit(visit),
          m_note(note),
          m_options(options) {}

    // Reads the whole input: the document and what follows it.
    void Read() {
        if (m_text.At(0) == 0xEF && m_text.At(1) == 0xBB && m_text.At(2) == 0xBF) {
            m_end = 3;  // nlohmann skips a byte order mark as well
        }
        // Not strict: nlohmann would take a NUL byte for the end of the text, so the reader
        // looks at what follows the document itself.
        Dom::sax_parse(InputIterator(&m_text, 0), InputIterator(), this, Dom::input_format_t::json,
                       false);
        std::size_t rest = m_end;
        while (IsJsonSpace(m_text.At(rest))) {
            ++rest;
        }
        if (const int next = m_text.At(rest); next >= 0) {
            Fail(rest, next == 0 ? "malformed JSON: a NUL byte after the end of the document"
                                 : "malformed JSON: text after the end of the document");
        }
    }

    Dom& Document() { return m_document; }

    // For a streamed read, once Read has returned: the checks and polygons that need the whole
    // top object. Returns false where the input must be read again (see kMaxHeldFeatureBytes).
    bool FinishTop() {
        if (!m_topIsObject || (!m_polygonsSeen && m_geoType.empty())) {
            throw InputError(m_source +
                             ": neither a plan (an object with \"polygons\") nor GeoJSON (an "
                             "object with a GeoJSON \"type\")");
        }
        if (m_polygonsSeen) {
            CheckUnits(m_top, m_file);
            if (const auto polygons = m_top.find("polygons"); polygons != m_top.end()) {
                m_file.Fail("\"polygons\" must be an array, not " + Described(*polygons));
            }
            if (m_noPolygons) {
                m_file.Fail("the plan has no polygons");
            }
            return true;
        }
        if (m_geoType == "FeatureCollection") {
            if (!m_featuresSeen) {
                m_file.Fail("a FeatureCollection needs a \"features\" array");
            }
            return !m_readAgain;
        }
        m_count += ForEachGeoJsonPolygon(m_top, m_file, *m_visit, *m_note, m_options.nameProperty);
        return true;
    }

    // The input can be read again from its start, so features beyond the held bound need not
    // be refused (see kMaxHeldFeatureBytes).
    void AllowReadingAgain() { m_canReadAgain = true; }

    // For the second reading of an input: its format, found by the first one.
    void KnowCollection() { m_geoType = "FeatureCollection"; }

    std::size_t Count() const { return m_count; }

    [[noreturn]] void Fail(std::size_t offset, const std::string& why) {
        throw InputError(m_source + ":" + m_text.LineAndColumn(offset) + ": " + why);
    }

    bool null() override { return Begin(nullptr); }
    bool boolean(bool value) override { return Begin(value); }
    bool number_integer(number_integer_t value) override { return Begin(value); }
    bool number_unsigned(number_unsigned_t value) override { return Begin(value); }
    bool number_float(number_float_t value, const string_t&) override { return Begin(value); }
    bool string(string_t& value) override { return Begin(std::move(value)); }
    bool binary(binary_t&) override { return Begin(nullptr); }  // not in JSON text

    bool start_object(std::size_t) override { return Begin(Dom(Dom::value_t::object)); }
    bool start_array(std::size_t) override { return Begin(Dom(Dom::value_t::array)); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }

    bool key(string_t& key) override {
        NextToken(false);
        Frame& open = m_open.back();
        const bool repeated =
            open.role == Role::kBuild ? open.value->contains(key) : !open.keys.insert(key).second;
        if (repeated) {
            Fail(Start(),
                 "duplicate key " + QuotedName(key) + " (a key may appear once in an object)");
        }
        if (open.role == Role::kTop && key == "polygons") {
            if (!m_geoType.empty()) {
                m_file.Fail(kBothFormats);
            }
            m_polygonsSeen = true;
            m_held.clear();
            CheckUnits(m_top, m_file);
        }
        m_key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const Dom::exception& error) override {
        std::size_t offset = position == 0 ? 0 : position - 1;  // the byte that broke
        if (error.id == 406) {
            // A number beyond double's range: nlohmann stops after it, so its place is that
            // of the next token.
            offset = TokenStartAfter(m_end);
        }
        Fail(offset, "malformed JSON: " + ErrorDetail(error.what()));
    }

private:
    static constexpr const char* kBothFormats =
        "both \"polygons\" (a plan) and a GeoJSON \"type\": the object can be only one";

    enum class Role {
        kBuild,     // an array or object kept as a value (in the document, a unit or the top)
        kSkip,      // checked, not kept
        kTop,       // the top object of a streamed read
        kPolygons,  // a plan's "polygons", its elements units
        kFeatures,  // a FeatureCollection's "features", its elements units
        kHeld,      // "features" of a top object whose format is not known yet
    };
    enum class Unit { kNone, kTopMember, kPolygon, kFeature, kHeldFeature };

    struct Frame {
        Role role = Role::kSkip;
        Dom* value = nullptr;        // kBuild: where its items go
        bool completesUnit = false;  // kBuild: the unit is done when this closes
        std::set<std::string> keys;  // objects not kept as a value: the keys so far
        std::size_t items = 0;       // kPolygons, kFeatures, kHeld: the elements so far
    };

    // Moves to the token of the event being handled, whose end the lexer has just reached, and
    // lets the bytes before it go: no message needs them. Where it starts is only looked for
    // when a message needs it (Start).
    void NextToken(bool number) {
        m_text.Release(m_end);
        m_previousEnd = m_end;
        m_end = m_text.LexedTokenEnd(number);
    }

    // The first byte of the event's token.
    std::size_t Start() { return TokenStartAfter(m_previousEnd); }

    // The first byte of the token after the one that ends at `end`: only white space, ',' and
    // ':' lie between.
    std::size_t TokenStartAfter(std::size_t end) {
        std::size_t i = end;
        for (int c = m_text.At(i); IsJsonSpace(c) || c == ',' || c == ':'; c = m_text.At(++i)) {
        }
        return i;
    }

    // A value begins (a scalar, or an array or object still empty): it goes where the reader
    // has reached.
    bool Begin(Dom&& value) {
        NextToken(value.is_number());
        const bool container = value.is_structured();
        if (container && m_open.size() >= kMaxJsonDepth) {
            Fail(Start(), "nested deeper than " + std::to_string(kMaxJsonDepth) +
                              " levels of arrays and objects, the most the reader takes");
        }
        if (m_open.empty()) {
            BeginDocument(std::move(value));
            return true;
        }
        Frame& open = m_open.back();
        switch (open.role) {
            case Role::kBuild: {
                Dom* const put = Put(*open.value, std::move(value));
                if (container) {
                    if (put->is_array()) {
                        // Most arrays kept are positions: room for both numbers at once.
                        put->get_ref<Dom::array_t&>().reserve(2);
                    }
                    Push(Role::kBuild, put);
                }
                return true;
            }
            case Role::kSkip:
                if (container) {
                    Push(Role::kSkip);
                }
                return true;
            case Role::kTop:
                BeginTopMember(std::move(value));
                return true;
            case Role::kPolygons:
            case Role::kFeatures:
            case Role::kHeld:
                BeginUnit(open, std::move(value));
                return true;
        }
        return true;
    }

    bool End() {
        NextToken(false);
        Frame closed = std::move(m_open.back());
        m_open.pop_back();
        switch (closed.role) {
            case Role::kBuild:
                if (closed.completesUnit) {
                    UnitDone();
                }
                break;
            case Role::kPolygons:
                // Said at the end, as it is no fault of a token.
                m_noPolygons = closed.items == 0;
                break;
            case Role::kFeatures:
            case Role::kHeld:
                m_featuresSeen = true;
                break;
            case Role::kSkip:
            case Role::kTop:
                break;
        }
        return true;
    }

    void Push(Role role, Dom* value = nullptr, bool completesUnit = false) {
        Frame frame;
        frame.role = role;
        frame.value = value;
        frame.completesUnit = completesUnit;
        m_open.push_back(std::move(frame));
    }

    void BeginDocument(Dom&& value) {
        if (m_whole) {
            m_document = std::move(value);
            if (m_document.is_structured()) {
                Push(Role::kBuild, &m_document);
            }
            return;
        }
        m_topIsObject = value.is_object();
        if (m_topIsObject) {
            Push(Role::kTop);
        } else if (value.is_array()) {
            Push(Role::kSkip);
        }
    }

    void BeginTopMember(Dom&& value) {
        const bool plan = m_polygonsSeen;
        const bool collection = m_geoType == "FeatureCollection";
        if (value.is_array() && m_key == "polygons") {
            Push(Role::kPolygons);
            return;
        }
        if (value.is_array() && m_key == "features") {
            Push(collection                                    ? Role::kFeatures
                 : (plan || !m_geoType.empty() || m_readAgain) ? Role::kSkip
                                                               : Role::kHeld);
            return;
        }
        // A plan reads only "units" of the rest, a FeatureCollection nothing; "type" tells the
        // format whatever it is.
        if (m_key != "type" && m_key != "polygons" && m_key != "features" &&
            ((plan && m_key != "units") || collection)) {
            if (value.is_structured()) {
                Push(Role::kSkip);
            }
            return;
        }
        m_unit = Unit::kTopMember;
        m_unitKey = m_key;
        Dom& member = m_top[m_key];
        member = std::move(value);
        if (member.is_structured()) {
            Push(Role::kBuild, &member, true);
        } else {
            UnitDone();
        }
    }

    void BeginUnit(Frame& open, Dom&& value) {
        m_unit = open.role == Role::kPolygons   ? Unit::kPolygon
                 : open.role == Role::kFeatures ? Unit::kFeature
                                                : Unit::kHeldFeature;
        m_unitIndex = open.items++;
        m_unitStart = Start();
        m_value = std::move(value);
        if (m_value.is_structured()) {
            Push(Role::kBuild, &m_value, true);
        } else {
            UnitDone();
        }
    }

    void UnitDone() {
        const Unit unit = m_unit;
        m_unit = Unit::kNone;
        switch (unit) {
            case Unit::kTopMember:
                TopMemberDone();
                return;
            case Unit::kPolygon:
                (*m_visit)(ReadPlanPolygon(m_value, m_unitIndex, m_file));
                ++m_count;
                break;
            case Unit::kFeature:
                m_count += VisitCollectionFeature(m_value, m_unitIndex, m_file, *m_visit, *m_note,
                                                  m_options.nameProperty);
                break;
            case Unit::kHeldFeature:
                Hold();
                break;
            case Unit::kNone:
                break;
        }
        m_value = Dom();
    }

    void TopMemberDone() {
        if (m_unitKey == "units" && m_polygonsSeen) {
            CheckUnits(m_top, m_file);
        }
        if (m_unitKey != "type") {
            return;
        }
        const Dom& type = m_top["type"];
        if (!type.is_string() || GeoJsonTypes().count(type.get<std::string>()) == 0) {
            return;
        }
        if (m_polygonsSeen) {
            m_file.Fail(kBothFormats);
        }
        const bool again = m_geoType == "FeatureCollection";  // the second reading
        m_geoType = type.get<std::string>();
        if (m_geoType == "FeatureCollection" && !again) {
            for (auto& [index, feature] : m_held) {
                m_count += VisitCollectionFeature(feature, index, m_file, *m_visit, *m_note,
                                                  m_options.nameProperty);
                feature = Dom();
            }
        }
        m_held.clear();
    }

    // A feature read before the format is known; see kMaxHeldFeatureBytes.
    void Hold() {
        m_heldBytes += m_end - m_unitStart;
        if (m_heldBytes <= m_options.maxHeldFeatureBytes) {
            m_held.emplace_back(m_unitIndex, std::move(m_value));
            return;
        }
        if (!m_canReadAgain) {
            Fail(Start(),
                 "the features run past " + std::to_string(m_options.maxHeldFeatureBytes) +
                     " bytes before the object's \"type\" says what they are; put \"type\" first, "
                     "or name a file that can be read twice");
        }
        // The rest of them is only checked now, and read on the second reading.
        m_held.clear();
        m_readAgain = true;
        m_featuresSeen = true;
        m_open.back().role = Role::kSkip;
    }

    // Puts `value` into the open array, or into the open object under the last key. The open
    // values stay where they are while their own items are added, so the pointers to them hold.
    Dom* Put(Dom& parent, Dom&& value) {
        if (parent.is_array()) {
            return &parent.emplace_back(std::move(value));
        }
        Dom& member = parent[m_key];
        member = std::move(value);
        return &member;
    }

    InputText& m_text;
    const std::string& m_source;
    const Place m_file;
    const bool m_whole;
    const PolygonVisitor* m_visit;
    const NoteSink* m_note;
    const ReadOptions& m_options;

    Dom m_document;  // `whole` only
    std::vector<Frame> m_open;
    std::string m_key;
    std::size_t m_previousEnd = 0;  // of the token before the event's
    std::size_t m_end = 0;          // of the event's token

    // A streamed read: the top object's members that are kept, the format as far as known, and
    // the unit being built.
    Dom m_top = Dom::object();
    bool m_topIsObject = false;
    bool m_polygonsSeen = false;
    bool m_noPolygons = false;
    std::string m_geoType;  // a GeoJSON type of the top object, once read
    bool m_featuresSeen = false;
    Unit m_unit = Unit::kNone;
    std::string m_unitKey;
    std::size_t m_unitIndex = 0;
    std::size_t m_unitStart = 0;
    Dom m_value;
    std::vector<std::pair<std::size_t, Dom>> m_held;
    std::size_t m_heldBytes = 0;
    bool m_canReadAgain = false;
    bool m_readAgain = false;
    std::size_t m_count = 0;
};

ChunkedInput TextInput(const std::string& text, std::size_t& offset) {
    ChunkedInput input;
    input.read = [&text, &offset](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, text.size() - offset);
        std::copy_n(text.data() + offset, n, buffer);
        offset += n;
        return n;
    };
    input.rewind = [&offset] {
        offset = 0;
        return true;
    };
    return input;
}

}  // namespace

json ParseJson(const std::string& text, const std::string& source) {
    std::size_t offset = 0;
    const ChunkedInput input = TextInput(text, offset);
    InputText chunks(input);
    JsonReader reader(chunks, source, true, nullptr, nullptr, ReadOptions());
    reader.Read();
    return Converted<json>(reader.Document());
}

InputFormat DetectFormat(const json& document, const std::string& source) {
    const auto type = document.is_object() ? document.find("type") : document.end();
    const bool geoJson = document.is_object() && type != document.end() && type->is_string() &&
                         GeoJsonTypes().count(type->get<std::string>()) != 0;
    if (document.is_object() && document.contains("polygons")) {
        if (geoJson) {
            throw InputError(source +
                             ": both \"polygons\" (a plan) and a GeoJSON \"type\": the "
                             "object can be only one");
        }
        return InputFormat::kPlan;
    }
    if (geoJson) {
        return InputFormat::kGeoJson;
    }
    throw InputError(source +
                     ": neither a plan (an object with \"polygons\") nor GeoJSON (an object "
                     "with a GeoJSON \"type\")");
}

std::size_t ForEachPolygon(const json& document, const std::string& source,
                           const PolygonVisitor& visit, const NoteSink& note,
                           const ReadOptions& options) {
    const Place file(source, "");
    const InputFormat format = DetectFormat(document, source);
    const Dom dom = Converted<Dom>(document);
    if (format == InputFormat::kPlan) {
        return ForEachPlanPolygon(dom, file, visit);
    }
    return ForEachGeoJsonPolygon(dom, file, visit, note, options.nameProperty);
}

std::size_t ReadPolygons(const ChunkedInput& input, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options) {
    InputText text(input);
    const NoteSink ignore = [](const std::string&) {};
    const NoteSink& notes = note ? note : ignore;
    std::size_t count = 0;
    {
        JsonReader reader(text, source, false, &visit, &notes, options);
        if (input.rewind) {
            reader.AllowReadingAgain();
        }
        reader.Read();
        const bool done = reader.FinishTop();
        count = reader.Count();
        if (done) {
            return count;
        }
    }
    if (!input.rewind()) {
        throw InputError(source + ": cannot read the input a second time");
    }
    text.Restart();
    JsonReader again(text, source, false, &visit, &notes, options);
    again.KnowCollection();
    again.Read();
    again.FinishTop();
    return count + again.Count();
}

std::size_t ReadPolygons(const std::string& text, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options) {
    std::size_t offset = 0;
    return ReadPolygons(TextInput(text, offset), source, visit, note, options);
}

}  // namespace tamo::tool
