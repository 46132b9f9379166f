#pragma once

#include <functional>

#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolygon.h"

namespace brel {

/// Test seam for the platform's static creations IPolygon::Create and ILine2d::Create.
///
/// A test installs a factory to observe or replace what the creations return (to count the
/// temporary polygon or the closing segment that a caller makes, or to hand out a test double).
/// Without a factory, or after it is removed, the platform's own objects are made.
///
/// Installing is safe while other threads create objects; a factory itself may run on any thread
/// that creates, so it must be thread-safe where the test is threaded. The factory's result is
/// returned as it is, an empty owner included.
class BREL_GEOMETRY_API CreationSeam {
public:
    /// Makes what IPolygon::Create returns.
    using PolygonFactory = std::function<OwnerPtr<IPolygon>()>;
    /// Makes what ILine2d::Create(start, end) returns.
    using LineFactory =
        std::function<OwnerPtr<ILine2d>(const Vector2d& start, const Vector2d& end)>;

    ///@{
    /// Install `factory` (an empty one restores the platform's); returns the previous one.
    static PolygonFactory SetPolygonFactory(PolygonFactory factory);
    static LineFactory SetLineFactory(LineFactory factory);
    ///@}

    ///@{
    /// The platform's own creations, for a factory that wants to wrap them.
    static OwnerPtr<IPolygon> CreateStandardPolygon();
    static OwnerPtr<ILine2d> CreateStandardLine(const Vector2d& start, const Vector2d& end);
    ///@}
};

/// Installs a factory for the lifetime of the scope and puts the previous one back afterwards.
class ScopedPolygonFactory {
public:
    /// Installs `factory` (an empty one restores the platform's) and keeps the previous one.
    explicit ScopedPolygonFactory(CreationSeam::PolygonFactory factory)
        : m_previous(CreationSeam::SetPolygonFactory(std::move(factory))) {}
    /// Puts the previous factory back.
    ~ScopedPolygonFactory() { CreationSeam::SetPolygonFactory(std::move(m_previous)); }
    ScopedPolygonFactory(const ScopedPolygonFactory&) = delete;
    ScopedPolygonFactory& operator=(const ScopedPolygonFactory&) = delete;

private:
    CreationSeam::PolygonFactory m_previous;
};

/// Installs a line factory for the lifetime of the scope and puts the previous one back afterwards.
class ScopedLineFactory {
public:
    /// Installs `factory` (an empty one restores the platform's) and keeps the previous one.
    explicit ScopedLineFactory(CreationSeam::LineFactory factory)
        : m_previous(CreationSeam::SetLineFactory(std::move(factory))) {}
    /// Puts the previous factory back.
    ~ScopedLineFactory() { CreationSeam::SetLineFactory(std::move(m_previous)); }
    ScopedLineFactory(const ScopedLineFactory&) = delete;
    ScopedLineFactory& operator=(const ScopedLineFactory&) = delete;

private:
    CreationSeam::LineFactory m_previous;
};

}  // namespace brel
