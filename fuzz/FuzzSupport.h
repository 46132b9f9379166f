#pragma once

// What the fuzz targets share: reading values from the fuzzer's bytes, and checks that end the
// run loudly (libFuzzer counts an abort as a crash and keeps the input).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tamo::fuzz {

// Reads the input front to back; past its end every read gives 0.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_offset >= m_size; }

    std::uint8_t Byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }

    // A double, mostly from a grid of small steps so that points meet, lines run parallel and
    // loops close; sometimes one of the values at the edges; sometimes eight raw bytes.
    double Number(double step) {
        const std::uint8_t selector = Byte();
        if (selector < 200) {
            return (static_cast<int>(selector) - 100) * step;
        }
        if (selector < 200 + kEdgeValueCount) {
            return kEdgeValues[selector - 200];
        }
        double raw = 0.0;
        std::uint8_t bytes[sizeof raw] = {};
        for (std::uint8_t& byte : bytes) {
            byte = Byte();
        }
        std::memcpy(&raw, bytes, sizeof raw);
        return raw;
    }

private:
    static constexpr int kEdgeValueCount = 20;
    static constexpr double kEdgeValues[kEdgeValueCount] = {
        0.0,
        -0.0,
        1e-4,  // below the model's smallest length
        1e-3,
        0.999,
        1.0,
        1.001,
        3.14159265358979323846,
        6.28318530717958647692,
        -6.28318530717958647692,
        1e9,
        -1e9,
        1e300,
        -1e300,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

// Equal, or both NaN: the same answer twice.
inline bool Same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace tamo::fuzz

#define TAMO_FUZZ_CHECK(condition)                                     \
    do {                                                               \
        if (!(condition)) {                                            \
            ::tamo::fuzz::CheckFailed(#condition, __FILE__, __LINE__); \
        }                                                              \
    } while (false)
