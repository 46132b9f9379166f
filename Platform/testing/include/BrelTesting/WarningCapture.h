#pragma once

#include <vector>

#include "BrelDevService/DebugMessageMgr.h"

namespace brel::testing {

// Collects every warning sent to the debug-message manager while it lives, instead of writing
// them to stderr. Deliveries are serialised by the manager, so threads may warn at once.
class WarningCapture {
public:
    WarningCapture()
        : m_scope([this](const DebugWarning& warning) { m_warnings.push_back(warning); }) {}

    const std::vector<DebugWarning>& Warnings() const { return m_warnings; }
    void Clear() { m_warnings.clear(); }

private:
    std::vector<DebugWarning> m_warnings;
    ScopedDebugSink m_scope;
};

}  // namespace brel::testing
