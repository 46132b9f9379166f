#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

/// The host platform: its interfaces and the value types they use, one module each
/// (BrelFoundation, BrelMathInterface, BrelGeometryInterface, BrelDevService).
namespace brel {

/// Deletes what an OwnerPtr owns. The second parameter tells whether the object is an array
/// (std::true_type) or a single object (std::false_type, the default). Platform objects have
/// virtual destructors, so an object is destroyed, and its memory returned, by the module that
/// made it even when the owner lives in another module.
template <class T, class IsArray>
struct OwnerPtrDeleter {
    /// Destroys `object` with delete[] or delete, as IsArray says; null does nothing.
    void operator()(T* object) const noexcept {
        if constexpr (IsArray::value) {
            delete[] object;
        } else {
            delete object;
        }
    }
};

/// Sole owner of one platform object, or empty.
///
/// - Destroying or resetting the owner destroys the object it holds.
/// - Move-only: a move hands the object on and leaves the source empty.
/// - OwnerPtr<Derived> converts by move into OwnerPtr<Base> (OwnerPtr<ILine2d> into
///   OwnerPtr<ICurve2d>).
/// - Get() and operator-> give access without giving up ownership; Release() gives it up.
///
/// The template parameters after T are part of every exported signature that carries an owner,
/// so they keep their defaults:
/// OwnerPtr<T, OwnerPtrDeleter<T, std::integral_constant<bool, false>>, 1>.
/// The last one is the ownership kind; 1 (sole owner) is the only kind there is.
template <class T, class Deleter = OwnerPtrDeleter<T, std::integral_constant<bool, false>>,
          int OwnershipKind = 1>
class OwnerPtr {
    static_assert(OwnershipKind == 1, "OwnerPtr is a sole owner");

public:
    /// The type of the object owned.
    using element_type = T;

    /// An empty owner.
    OwnerPtr() noexcept = default;
    /// An empty owner, so that nullptr converts to one.
    OwnerPtr(std::nullptr_t) noexcept {}
    /// Takes ownership of `object`, which may be null.
    explicit OwnerPtr(T* object) noexcept : m_object(object) {}

    /// Takes the object of `other`, which is empty afterwards.
    OwnerPtr(OwnerPtr&& other) noexcept : m_object(other.Release()) {}

    /// Converting move from the owner of a derived type.
    template <class U,
              class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    OwnerPtr(OwnerPtr<U>&& other) noexcept : m_object(other.Release()) {}

    /// Destroys the object held, if any, and takes the object of `other`, which is empty
    /// afterwards.
    OwnerPtr& operator=(OwnerPtr&& other) noexcept {
        Reset(other.Release());
        return *this;
    }

    /// Converting move assignment from the owner of a derived type.
    template <class U,
              class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    OwnerPtr& operator=(OwnerPtr<U>&& other) noexcept {
        Reset(other.Release());
        return *this;
    }

    /// Destroys the object held, if any; the owner is empty afterwards.
    OwnerPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    OwnerPtr(const OwnerPtr&) = delete;
    OwnerPtr& operator=(const OwnerPtr&) = delete;

    /// Destroys the object held, if any.
    ~OwnerPtr() { Reset(); }

    /// The object held, null for an empty owner; the owner keeps it.
    T* Get() const noexcept { return m_object; }
    /// The object held, for member access; the owner must not be empty.
    T* operator->() const noexcept { return m_object; }
    /// The object held; the owner must not be empty.
    T& operator*() const noexcept { return *m_object; }
    /// True when the owner holds an object.
    bool IsValid() const noexcept { return m_object != nullptr; }
    /// IsValid(), for `if (owner)`.
    explicit operator bool() const noexcept { return m_object != nullptr; }

    /// Gives up ownership without destroying the object; the owner is empty afterwards and the
    /// caller is responsible for the object.
    [[nodiscard]] T* Release() noexcept {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

    /// Destroys the object held, if any, and takes ownership of `object` (which may be null).
    void Reset(T* object = nullptr) noexcept {
        T* previous = m_object;
        m_object = object;
        if (previous != nullptr) {
            Deleter()(previous);
        }
    }

private:
    T* m_object = nullptr;
};

/// An owner of a new T constructed from `args`.
template <class T, class... Args>
OwnerPtr<T> MakeOwner(Args&&... args) {
    return OwnerPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace brel
