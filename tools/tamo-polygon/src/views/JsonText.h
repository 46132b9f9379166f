#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "BrelMathInterface/Vector2d.h"

namespace tamo::tool {

// The JSON the reports write, appended to a string value by value: numbers and strings exactly
// as nlohmann's dump writes them (the shortest text that reads back as the same double; null for
// a value that is no number; strings escaped, invalid UTF-8 replaced by U+FFFD), so that a value
// costs no document and the bytes do not depend on who wrote them.
void AppendJson(std::string& out, double value);
void AppendJson(std::string& out, const std::string& value);
inline void AppendJson(std::string& out, int value) {
    out += std::to_string(value);
}
inline void AppendJson(std::string& out, bool value) {
    out += value ? "true" : "false";
}
// A number on its own as AppendJson writes it: what the picture's data-attributes and the CSV's
// fields hold, so that every view writes a number in full in the same way.
inline std::string JsonNumber(double value) {
    std::string text;
    AppendJson(text, value);
    return text;
}

// How containers are laid out. Compact is nlohmann's dump(-1): no white space at all. Indented
// reads like the table: each member of an object, and each element of an array that holds
// containers, on a line of its own, two spaces further in than the line its container starts
// on; an array of plain values (a point, say) stays on one line as [a, b]; an empty container is
// "[]" or "{}".
enum class JsonLayout { kCompact, kIndented };

// Writes one JSON value, containers opened and closed in turn, into `out`. The caller puts each
// value in its place: Key (in an object) or Element (in an array) first, then exactly one value.
class JsonText {
public:
    // `indent` is that of the line the value starts on (indented layout only).
    JsonText(std::string& out, JsonLayout layout, const std::string& indent = std::string())
        : m_out(out), m_indented(layout == JsonLayout::kIndented), m_indent(indent) {}

    void OpenObject() { Open('}'); }
    void OpenArray() { Open(']'); }
    void Close() {
        if (m_indented) {
            m_indent.resize(m_indent.size() - kStep);
            if (!m_first.back()) {
                NewLine();
            }
        }
        m_out += m_closers.back();
        m_closers.pop_back();
        m_first.pop_back();
    }

    // The place of the next element of the open array.
    void Element() {
        if (!m_first.back()) {
            m_out += ',';
        }
        m_first.back() = false;
        if (m_indented) {
            NewLine();
        }
    }

    // The place of the next member of the open object, up to its value. Keys are plain ASCII.
    void Key(const char* key) {
        Element();
        m_out += '"';
        m_out += key;
        m_out += m_indented ? "\": " : "\":";
    }

    template <class T>
    void Member(const char* key, const T& value) {
        Key(key);
        Value(value);
    }

    void Null() { m_out += "null"; }
    void Value(double value) { AppendJson(m_out, value); }
    void Value(int value) { AppendJson(m_out, value); }
    void Value(std::size_t value) { m_out += std::to_string(value); }
    void Value(bool value) { AppendJson(m_out, value); }
    void Value(const std::string& value) { AppendJson(m_out, value); }
    // Would be taken for a bool.
    void Value(const char* value) = delete;
    // A point as [x, y].
    void Value(const brel::Vector2d& point) {
        m_out += '[';
        AppendJson(m_out, point.GetX());
        m_out += Separator();
        AppendJson(m_out, point.GetY());
        m_out += ']';
    }
    // An array of plain values, on one line.
    template <class T>
    void Value(const std::vector<T>& values) {
        m_out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                m_out += Separator();
            }
            AppendJson(m_out, values[i]);
        }
        m_out += ']';
    }
    template <class T>
    void Value(const std::optional<T>& value) {
        if (value) {
            Value(*value);
        } else {
            Null();
        }
    }
    // `write(*this, *value)` where there is a value, null where there is none.
    template <class T, class Write>
    void Value(const std::optional<T>& value, Write write) {
        if (value) {
            write(*this, *value);
        } else {
            Null();
        }
    }

private:
    static constexpr std::size_t kStep = 2;

    void Open(char closer) {
        m_out += closer == '}' ? '{' : '[';
        m_closers.push_back(closer);
        m_first.push_back(true);
        if (m_indented) {
            m_indent.append(kStep, ' ');
        }
    }

    void NewLine() {
        m_out += '\n';
        m_out += m_indent;
    }

    const char* Separator() const { return m_indented ? ", " : ","; }

    std::string& m_out;
    const bool m_indented;
    std::string m_indent;
    std::vector<char> m_closers;
    std::vector<bool> m_first;
};

}  // namespace tamo::tool
