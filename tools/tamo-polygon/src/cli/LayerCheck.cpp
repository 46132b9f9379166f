/*
 * Collects, over all inputs, which --layer patterns matched a layer and which layer names
 * occurred, then words the complaint. For each input BeginInput comes first, then Drawing if it is
 * one, then Seen per layer; Message is asked after the last input. Flags and names are never reset
 * between inputs, so one match in any drawing satisfies a pattern.
 */
#include "cli/LayerCheck.h"

#include <algorithm>

#include "readers/DxfReader.h"
#include "text/Text.h"

namespace tamo::tool {

LayerCheck::LayerCheck(const std::vector<std::string>& patterns)
    : m_patterns(patterns), m_matched(patterns.size(), false) {}

void LayerCheck::BeginInput(const std::string& source) {
    m_source = source;
    m_inDrawing = false;
}

void LayerCheck::Drawing() {
    m_inDrawing = true;
    // The first drawing's name is kept because Message names it when it is the only one.
    if (m_drawings++ == 0) {
        m_firstDrawing = m_source;
    }
}

void LayerCheck::Seen(const std::string& layer) {
    // A drawing's entities come mostly layer by layer: each run of one layer is matched once.
    if (!m_inDrawing || (m_anySeen && layer == m_lastLayer)) {
        return;
    }
    m_anySeen = true;
    m_lastLayer = layer;
    for (std::size_t i = 0; i < m_patterns.size(); ++i) {
        m_matched[i] = m_matched[i] || LayerMatches(m_patterns[i], layer);
    }
    // With kShownLayers at 10, an eleventh distinct name is still stored: it is how Message knows
    // there are more than ten. Later names are dropped, but their patterns have already been
    // matched above.
    if (m_names.size() <= kShownLayers &&
        std::find(m_names.begin(), m_names.end(), layer) == m_names.end()) {
        m_names.push_back(layer);
    }
}

std::optional<std::string> LayerCheck::Message() const {
    std::string unmatched;
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_patterns.size(); ++i) {
        if (!m_matched[i]) {
            unmatched += (count++ == 0 ? "" : ", ") + QuotedName(m_patterns[i]);
        }
    }
    if (count == 0 || m_drawings == 0) {
        return std::nullopt;
    }
    const bool one = m_drawings == 1;
    std::string message =
        "--layer " + unmatched + (count == 1 ? " matches" : " match") + " no layer of " +
        (one ? m_firstDrawing : "the " + std::to_string(m_drawings) + " drawings read");
    if (m_names.empty()) {
        return message + (one ? ", which has no layers" : ", which have no layers");
    }
    if (m_names.size() > kShownLayers) {
        return message + (one ? ", which has" : ", which have") + " more than " +
               std::to_string(kShownLayers) + " layers: --list-layers lists them";
    }
    message += one ? "; its layers: " : "; their layers: ";
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        message += (i == 0 ? "" : ", ") + QuotedName(m_names[i]);
    }
    return message;
}

}  // namespace tamo::tool
