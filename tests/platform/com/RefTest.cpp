// Reference counting through Ref<T> and ComObject, checked against the process-wide live counter.
#include <gtest/gtest.h>

#include "TestObjects.h"
#include "com/Ref.h"

namespace {

using com::Ref;
using comtest::AlphaBeta;
using comtest::IAlpha;
using comtest::IBeta;
using comtest::IGamma;

// Exercises how Ref<T> shares, moves, adopts and gives up references to the small classes of
// TestObjects.h. The fixture notes the live-object count before a test body and compares it
// afterwards, so a leaked object fails the test even if no expectation in the body notices. Within
// the bodies refCount() shows what a single step did to one object, and the tests of misuse read
// the number and description of the com::Failure that is thrown.
class RefTest : public ::testing::Test {
 protected:
  void SetUp() override { m_liveBefore = com::liveObjects(); }
  void TearDown() override {
    EXPECT_EQ(com::liveObjects(), m_liveBefore) << "an object outlived its references";
  }

 private:
  std::int64_t m_liveBefore = 0;
};

TEST_F(RefTest, CopyMoveAndNothingKeepTheCountRight) {
  Ref<AlphaBeta> a = com::make<AlphaBeta>();
  EXPECT_EQ(a->refCount(), 1u);
  {
    Ref<AlphaBeta> copy = a;
    EXPECT_EQ(a->refCount(), 2u);
    Ref<AlphaBeta> moved = std::move(copy);
    EXPECT_TRUE(copy.isNothing());
    // The move hands over copy's reference without adding one, so the count stays at 2: a and
    // moved.
    EXPECT_EQ(a->refCount(), 2u);
    Ref<IAlpha> asBase = moved;  // upcast copies a reference
    EXPECT_EQ(a->refCount(), 3u);
    asBase = nullptr;
    EXPECT_TRUE(asBase.isNothing());
    EXPECT_EQ(a->refCount(), 2u);
    moved = moved;  // self-assignment keeps the object
    EXPECT_EQ(a->refCount(), 2u);
  }
  EXPECT_EQ(a->refCount(), 1u);
  const std::int64_t live = com::liveObjects();
  a = nullptr;
  EXPECT_EQ(com::liveObjects(), live - 1);
}

TEST_F(RefTest, AssigningAnotherObjectReleasesTheFirst) {
  const std::int64_t live = com::liveObjects();
  Ref<IAlpha> r = com::make<AlphaBeta>();
  r = com::make<comtest::OnlyAlpha>();
  // One object more than at the start: the AlphaBeta went when r took the OnlyAlpha. Had it
  // stayed, this would be live + 2.
  EXPECT_EQ(com::liveObjects(), live + 1);
  EXPECT_EQ(r->Alpha(), 10);
}

TEST_F(RefTest, AdoptTakesOverAnExistingReference) {
  AlphaBeta* raw = new AlphaBeta;
  raw->AddRef();
  // adopt adds no reference of its own: the AddRef above is the one r now owns, so the count is
  // still 1.
  Ref<AlphaBeta> r = Ref<AlphaBeta>::adopt(raw);
  EXPECT_EQ(raw->refCount(), 1u);
  // detach empties r without releasing, so the reference has to be given back by hand; that
  // Release returns 0.
  AlphaBeta* detached = r.detach();
  EXPECT_TRUE(r.isNothing());
  EXPECT_EQ(detached->Release(), 0u);
}

TEST_F(RefTest, QueryYieldsTheInterfaceOrNothing) {
  Ref<IAlpha> alpha = com::make<AlphaBeta>();
  Ref<IBeta> beta = com::query<IBeta>(alpha);
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->Beta(), 2);
  EXPECT_TRUE(com::query<IGamma>(alpha).isNothing());
  EXPECT_TRUE(com::query<IBeta>(Ref<IAlpha>()).isNothing());
}

TEST_F(RefTest, CastRaisesTypeMismatchForAMissingInterface) {
  Ref<IAlpha> alpha = com::make<AlphaBeta>();
  EXPECT_EQ(com::cast<IBeta>(alpha)->Beta(), 2);
  EXPECT_TRUE(com::cast<IBeta>(Ref<IAlpha>()).isNothing());  // nothing stays nothing
  try {
    com::cast<IGamma>(alpha);
    FAIL() << "cast to a missing interface succeeded";
  } catch (const com::Failure& f) {
    EXPECT_EQ(f.number(), 13);
    EXPECT_EQ(f.description(), "Type mismatch");
  }
}

TEST_F(RefTest, UsingNothingRaisesObjectNotSet) {
  Ref<IAlpha> nothing;
  // The unary + turns each lambda into a plain function pointer. Without it the two have different
  // types and the braced list has no common element type.
  for (auto use : {+[](Ref<IAlpha>& r) { r->Alpha(); }, +[](Ref<IAlpha>& r) { (*r).Alpha(); }}) {
    try {
      use(nothing);
      FAIL() << "an empty Ref was dereferenced";
    } catch (const com::Failure& f) {
      EXPECT_EQ(f.number(), 91);
      EXPECT_EQ(f.description(), "Object variable or With block variable not set");
      EXPECT_STREQ(f.what(), "Object variable or With block variable not set");
    }
  }
}

TEST_F(RefTest, QueryInterfaceAnswersForEachOfferedInterface) {
  Ref<AlphaBeta> object = com::make<AlphaBeta>();
  void* alpha = nullptr;
  void* beta = nullptr;
  ASSERT_EQ(object->QueryInterface(IAlpha::iid, &alpha), com::S_OK);
  ASSERT_EQ(object->QueryInterface(IBeta::iid, &beta), com::S_OK);
  EXPECT_EQ(static_cast<IAlpha*>(alpha)->Alpha(), 1);
  EXPECT_EQ(static_cast<IBeta*>(beta)->Beta(), 2);
  // One reference is held by object and one was added by each successful QueryInterface, which the
  // raw pointers must give back.
  EXPECT_EQ(object->refCount(), 3u);

  // IUnknown is one and the same pointer whichever interface it is asked through.
  void* viaAlpha = nullptr;
  void* viaBeta = nullptr;
  ASSERT_EQ(static_cast<IAlpha*>(alpha)->QueryInterface(com::IUnknown::iid, &viaAlpha), com::S_OK);
  ASSERT_EQ(static_cast<IBeta*>(beta)->QueryInterface(com::IUnknown::iid, &viaBeta), com::S_OK);
  EXPECT_EQ(viaAlpha, viaBeta);
  EXPECT_NE(alpha, beta);

  // Starts out non-null, so the check below proves that a failed query clears the out pointer.
  void* gamma = &gamma;
  EXPECT_EQ(object->QueryInterface(IGamma::iid, &gamma), com::E_NOINTERFACE);
  EXPECT_EQ(gamma, nullptr);
  EXPECT_EQ(object->QueryInterface(IAlpha::iid, nullptr), com::E_POINTER);

  // Four references are outstanding besides object's own. Each void* must be cast back to the
  // interface it was asked for, because the bases lie at different addresses.
  for (void* p : {viaAlpha, viaBeta}) static_cast<com::IUnknown*>(p)->Release();
  static_cast<IAlpha*>(alpha)->Release();
  static_cast<IBeta*>(beta)->Release();
  EXPECT_EQ(object->refCount(), 1u);
}

}  // namespace
