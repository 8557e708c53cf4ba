// Event connections: WithEvents connects while it holds a source, EventSinks raises to the sinks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestObjects.h"
#include "com/Events.h"

namespace {

using com::Ref;
using comtest::ITicker;
using comtest::Ticker;

// A subscriber that records the ticks it receives and may act while one is being raised.
class Subscriber : public comtest::TickerEvents {
 public:
  // The tick is recorded before the hook runs, so it counts even when the hook disconnects this
  // very subscriber.
  void Tick(int n) override {
    ticks.push_back(n);
    if (onTick) onTick();
  }
  std::vector<int> ticks;
  std::function<void()> onTick;
  // Declared last and so destroyed first: the connection ends while ticks and onTick still exist.
  com::WithEvents<ITicker> source{*this};
};

// Each test must end with as many live objects as it began with. The Refs local to a test body are
// gone before TearDown runs, so a higher count means a reference leaked.
class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_liveBefore = com::liveObjects(); }
  void TearDown() override { EXPECT_EQ(com::liveObjects(), m_liveBefore); }

 private:
  std::int64_t m_liveBefore = 0;
};

// Of the four ticks fired only 1 and 3 arrive. Tick 2 comes from a source already replaced, and
// tick 4 comes after the source was cleared.
TEST_F(EventsTest, ConnectedWhileHeldDisconnectedOnReassignAndClear) {
  Ref<ITicker> first = com::make<Ticker>();
  Ref<ITicker> second = com::make<Ticker>();
  Subscriber s;

  s.source = first;
  EXPECT_EQ(first->Subscribers(), 1u);
  first->Fire(1);

  s.source = second;  // reassigning disconnects from the first
  EXPECT_EQ(first->Subscribers(), 0u);
  EXPECT_EQ(second->Subscribers(), 1u);
  first->Fire(2);
  second->Fire(3);

  s.source = nullptr;
  EXPECT_EQ(second->Subscribers(), 0u);
  EXPECT_TRUE(s.source.isNothing());
  second->Fire(4);

  EXPECT_EQ(s.ticks, (std::vector<int>{1, 3}));
}

TEST_F(EventsTest, SubscriberGoneMeansDisconnectedAndSourceReleased) {
  Ref<ITicker> ticker = com::make<Ticker>();
  {
    Subscriber s;
    s.source = ticker;
    EXPECT_EQ(ticker->Subscribers(), 1u);
  }
  EXPECT_EQ(ticker->Subscribers(), 0u);
  ticker->Fire(1);  // must not reach the destroyed subscriber
}

// Sinks are called in the order they connected: a, b, c. During tick 1 a removes c before its
// turn, so c records nothing, and b leaves from inside its own call after recording. Only a is
// left for tick 2.
TEST_F(EventsTest, SinkRemovedWhileRaisingIsNotCalledAfterwards) {
  Ref<ITicker> ticker = com::make<Ticker>();
  Subscriber a;
  Subscriber b;
  Subscriber c;
  a.source = ticker;
  b.source = ticker;
  c.source = ticker;
  a.onTick = [&] { c.source = nullptr; };  // a later sink leaves during the event
  b.onTick = [&] { b.source = nullptr; };  // the sink being called leaves

  ticker->Fire(1);
  EXPECT_EQ(a.ticks, (std::vector<int>{1}));
  EXPECT_EQ(b.ticks, (std::vector<int>{1}));
  EXPECT_TRUE(c.ticks.empty());
  EXPECT_EQ(ticker->Subscribers(), 1u);

  // The hook of a runs again and clears a source that is already empty, which must do no harm.
  ticker->Fire(2);
  EXPECT_EQ(a.ticks, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.ticks, (std::vector<int>{1}));
}

TEST_F(EventsTest, SinkConnectedWhileRaisingIsCalledToo) {
  Ref<ITicker> ticker = com::make<Ticker>();
  Subscriber a;
  Subscriber late;
  a.source = ticker;
  // The check for an empty source makes the hook connect only once. The new sink lands behind a in
  // the list, and the raise in progress must still reach it with the same 7.
  a.onTick = [&] {
    if (late.source.isNothing()) late.source = ticker;
  };
  ticker->Fire(7);
  EXPECT_EQ(late.ticks, (std::vector<int>{7}));
}

TEST_F(EventsTest, UsingAnEmptyWithEventsRaisesObjectNotSet) {
  Subscriber s;
  try {
    // The arrow operator itself must raise 91, before any call through an empty reference is
    // tried.
    s.source->Fire(1);
    FAIL();
  } catch (const com::Failure& f) {
    EXPECT_EQ(f.number(), 91);
  }
}

}  // namespace

namespace {

// A source that refuses every sink.
class RefusingTicker final : public com::ComObject<ITicker> {
 public:
  std::uint32_t Advise(comtest::TickerEvents*) override { com::raise(5, "no more connections"); }
  // Reports a failure if WithEvents tries to end a connection that Advise never granted.
  void Unadvise(std::uint32_t) override { ADD_FAILURE() << "Unadvise without a connection"; }
  void Fire(int) override {}
  std::size_t Subscribers() const override { return 0; }
};

TEST_F(EventsTest, SourceThatRefusesTheSinkIsNotHeld) {
  Subscriber s;
  // Advise raises in the middle of the assignment. The source must stay empty, and the refused
  // object must be released for the live count in TearDown to match.
  EXPECT_THROW(s.source = com::make<RefusingTicker>(), com::Failure);
  EXPECT_TRUE(s.source.isNothing());
}

}  // namespace
