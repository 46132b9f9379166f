#include "views/JsonText.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tamo::tool {

void AppendJson(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // nlohmann's serializer formats a double with this function into a buffer of this size.
    std::array<char, 64> buffer{};
    const char* const end =
        nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void AppendJson(std::string& out, const std::string& value) {
    // Printable ASCII but for the two characters JSON escapes stands as it is; the rest (escapes,
    // UTF-8 checked and invalid bytes replaced) is nlohmann's.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += value;
        out += '"';
    } else {
        out += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace tamo::tool
