/*
 * Checks that a listener is called in the order added for as long as its Subscription lives,
 * including when listeners come and go during Notify and when the list is destroyed first.
 */
#include "platform/listener_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(ListenerListTest, EachListenerHearsInOrderUntilItsRegistrationGoes) {
  ListenerList<int> list;
  std::vector<std::string> heard;
  Subscription first = list.Add([&](int n) { heard.push_back("first " + std::to_string(n)); });
  {
    // Taken off by its destructor at the end of the block, so it misses 2.
    Subscription second = list.Add([&](int n) { heard.push_back("second " + std::to_string(n)); });
    list.Notify(1);
  }
  list.Notify(2);
  first.Reset();
  list.Notify(3);
  EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "first 2"}));
  EXPECT_TRUE(list.Empty());
}

TEST(ListenerListTest, ListenerRemovedDuringACallIsNotCalledAfterIt) {
  ListenerList<> list;
  std::vector<std::string> heard;
  Subscription second;
  Subscription added;
  Subscription first = list.Add([&] {
    heard.push_back("first");
    second.Reset();
    // A listener added during a call waits for the next Notify; the test on added keeps the second
    // round from registering it again.
    if (!added) added = list.Add([&] { heard.push_back("added"); });
  });
  second = list.Add([&] { heard.push_back("second"); });
  list.Notify();
  list.Notify();
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "first", "added"}));
}

TEST(ListenerListTest, RegistrationMayOutliveItsListAndMoves) {
  Subscription kept;
  int calls = 0;
  {
    ListenerList<> list;
    Subscription made = list.Add([&] { ++calls; });
    // Moving hands over the one registration, so Notify counts once and made is empty.
    kept = std::move(made);
    EXPECT_FALSE(made);
    list.Notify();
  }
  EXPECT_TRUE(kept);
  kept.Reset();  // the list is gone: nothing to take it off
  EXPECT_EQ(calls, 1);
}
