#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tamo::tool {

// The layers a message names at most; beyond, it points to --list-layers.
inline constexpr std::size_t kShownLayers = 10;

// Whether each --layer pattern matches a layer of the drawings read, over all of them: a
// drawing's layer is one its LAYER table defines, one an entity of its model space is on, or
// one a polygon read from it is on: the layers --list-layers lists. Plans and GeoJSON, which have
// no layers, take no part. Holds a flag per pattern and the first kShownLayers + 1 layer names,
// whatever the drawings.
class LayerCheck {
public:
    // `patterns` (LayerMatches) must outlive the check.
    explicit LayerCheck(const std::vector<std::string>& patterns);

    // The next input, named `source`; a plan or GeoJSON until Drawing says otherwise.
    void BeginInput(const std::string& source);
    // The input begun is a drawing.
    void Drawing();
    // A layer of the input begun (ignored for a plan or GeoJSON).
    void Seen(const std::string& layer);

    // None where every pattern matched a layer or no drawing was read; else the line that says
    // which patterns matched none, of which drawings, and their layers (the first kShownLayers,
    // or that --list-layers lists them where there are more).
    std::optional<std::string> Message() const;

private:
    const std::vector<std::string>& m_patterns;
    std::vector<bool> m_matched;
    std::string m_source;
    std::string m_lastLayer;
    bool m_inDrawing = false;
    bool m_anySeen = false;
    std::size_t m_drawings = 0;
    std::string m_firstDrawing;
    std::vector<std::string> m_names;  // distinct, in the order seen; at most kShownLayers + 1
};

}  // namespace tamo::tool
