/*
 * Checks the ownership rules of a move-only style pointer by counting destructor calls. Each test
 * hands the address of a local int to its objects, moves, releases or resets the owners, and then
 * reads the int to see whether an object has died. Where the owners go out of scope within the
 * test, an inner block ends their lives first, so the count can still be read afterwards.
 */
#include "BrelFoundation/OwnerPtr.h"

#include <gtest/gtest.h>

namespace {

using brel::MakeOwner;
using brel::OwnerPtr;

// Counts destructions, so that a test sees an object destroyed exactly once (and not at all
// while it is still owned).
struct Counted {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    // Virtual because DerivedCounted objects are also destroyed through a Counted pointer.
    virtual ~Counted() { ++*destroyed; }
    // Borrowed, and written to by the destructor, so the int must outlive the object. The tests
    // declare it before the owners for that reason.
    int* destroyed;
};

struct DerivedCounted : Counted {
    using Counted::Counted;
};

TEST(OwnerPtrTest, DestroysTheObjectOnceWhenTheLastOwnerGoes) {
    int destroyed = 0;
    {
        OwnerPtr<Counted> first = MakeOwner<Counted>(&destroyed);
        Counted* const object = first.Get();
        OwnerPtr<Counted> second(std::move(first));
        OwnerPtr<Counted> third;
        third = std::move(second);

        // Reading the moved-from owners is intended: a move must leave its source empty, or the
        // object would be destroyed more than once.
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
        EXPECT_EQ(third.Get(), object);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(OwnerPtrTest, ConvertingMoveHandsTheDerivedObjectToTheBaseOwner) {
    int destroyed = 0;
    {
        OwnerPtr<DerivedCounted> derived = MakeOwner<DerivedCounted>(&destroyed);
        DerivedCounted* const object = derived.Get();

        OwnerPtr<Counted> constructed(std::move(derived));
        EXPECT_FALSE(derived);
        EXPECT_EQ(constructed.Get(), object);

        OwnerPtr<Counted> assigned;
        OwnerPtr<DerivedCounted> another = MakeOwner<DerivedCounted>(&destroyed);
        assigned = std::move(another);
        EXPECT_FALSE(another);
        // Both objects share one counter, so 0 here means that neither conversion destroyed
        // anything, and the block's end takes it to 2.
        EXPECT_EQ(destroyed, 0);
    }
    // Both destroyed through the base owner.
    EXPECT_EQ(destroyed, 2);
}

TEST(OwnerPtrTest, MoveAssignmentDestroysWhatTheTargetHeld) {
    int oldDestroyed = 0;
    int newDestroyed = 0;
    OwnerPtr<Counted> target = MakeOwner<Counted>(&oldDestroyed);
    OwnerPtr<Counted> source = MakeOwner<Counted>(&newDestroyed);

    target = std::move(source);

    EXPECT_EQ(oldDestroyed, 1);
    EXPECT_EQ(newDestroyed, 0);
    target = nullptr;
    EXPECT_EQ(newDestroyed, 1);
    EXPECT_FALSE(target);
}

TEST(OwnerPtrTest, SelfMoveAssignmentKeepsTheObject) {
    int destroyed = 0;
    OwnerPtr<Counted> owner = MakeOwner<Counted>(&destroyed);
    Counted* const object = owner.Get();
    // A second name for owner, so the assignment below has the same object on both sides.
    // Destroying the target's object before taking the source's would lose it.
    OwnerPtr<Counted>& alias = owner;

    owner = std::move(alias);

    EXPECT_EQ(owner.Get(), object);
    EXPECT_EQ(destroyed, 0);
}

TEST(OwnerPtrTest, ReleaseGivesUpOwnershipWithoutDestroying) {
    int destroyed = 0;
    Counted* released = nullptr;
    {
        OwnerPtr<Counted> owner = MakeOwner<Counted>(&destroyed);
        released = owner.Release();
        EXPECT_FALSE(owner);
        EXPECT_EQ(owner.Get(), nullptr);
    }
    EXPECT_EQ(destroyed, 0);
    // After Release the test is the owner, so it has to delete the object itself.
    delete released;
    EXPECT_EQ(destroyed, 1);
}

TEST(OwnerPtrTest, ResetDestroysTheOldObjectAndOwnsTheNewOne) {
    int firstDestroyed = 0;
    int secondDestroyed = 0;
    OwnerPtr<Counted> owner = MakeOwner<Counted>(&firstDestroyed);
    auto* const second = new Counted(&secondDestroyed);

    // Until this call nobody owns the second object; from here on the owner destroys it, and the
    // test must not.
    owner.Reset(second);
    EXPECT_EQ(firstDestroyed, 1);
    EXPECT_EQ(owner.Get(), second);

    owner.Reset();
    EXPECT_EQ(secondDestroyed, 1);
    EXPECT_FALSE(owner);
}

TEST(OwnerPtrTest, EmptyOwnersOwnNothing) {
    OwnerPtr<Counted> byDefault;
    OwnerPtr<Counted> fromNull(nullptr);
    OwnerPtr<Counted> fromNullPointer(static_cast<Counted*>(nullptr));

    // Goes over addresses, so the calls act on the three owners themselves.
    for (OwnerPtr<Counted>* owner : {&byDefault, &fromNull, &fromNullPointer}) {
        EXPECT_FALSE(*owner);
        EXPECT_FALSE(owner->IsValid());
        EXPECT_EQ(owner->Get(), nullptr);
        EXPECT_EQ(owner->Release(), nullptr);
        owner->Reset();  // nothing to destroy
        EXPECT_FALSE(*owner);
    }
    OwnerPtr<Counted> movedFromEmpty(std::move(byDefault));
    EXPECT_FALSE(movedFromEmpty);
}

}  // namespace
