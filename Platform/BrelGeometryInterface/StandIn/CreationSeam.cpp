#include "BrelGeometryInterface/CreationSeam.h"

#include <mutex>

#include "Line2d.h"
#include "Polygon.h"

namespace brel {

namespace {

struct Factories {
    std::mutex mutex;  // guards both factories
    CreationSeam::PolygonFactory polygon;
    CreationSeam::LineFactory line;
};

// Never destroyed, so that creations made while other modules' statics are torn down still
// find it.
Factories& Installed() {
    static Factories* const factories = new Factories;
    return *factories;
}

template <class Factory>
Factory Exchange(Factory& slot, Factory factory) {
    std::lock_guard<std::mutex> lock(Installed().mutex);
    std::swap(slot, factory);
    return factory;  // the previous one, destroyed (if at all) outside the lock
}

// A copy taken under the lock and called outside it, so that a factory may itself create and
// another thread may swap factories meanwhile.
template <class Factory>
Factory Current(const Factory& slot) {
    std::lock_guard<std::mutex> lock(Installed().mutex);
    return slot;
}

}  // namespace

CreationSeam::PolygonFactory CreationSeam::SetPolygonFactory(PolygonFactory factory) {
    return Exchange(Installed().polygon, std::move(factory));
}

CreationSeam::LineFactory CreationSeam::SetLineFactory(LineFactory factory) {
    return Exchange(Installed().line, std::move(factory));
}

OwnerPtr<IPolygon> CreationSeam::CreateStandardPolygon() {
    return MakeOwner<standin::Polygon>();
}

OwnerPtr<ILine2d> CreationSeam::CreateStandardLine(const Vector2d& start, const Vector2d& end) {
    return MakeOwner<standin::Line2d>(start, end);
}

OwnerPtr<IPolygon> IPolygon::Create() {
    const CreationSeam::PolygonFactory factory = Current(Installed().polygon);
    return factory ? factory() : CreationSeam::CreateStandardPolygon();
}

OwnerPtr<ILine2d> ILine2d::Create(const Vector2d& start, const Vector2d& end) {
    const CreationSeam::LineFactory factory = Current(Installed().line);
    return factory ? factory(start, end) : CreationSeam::CreateStandardLine(start, end);
}

}  // namespace brel
