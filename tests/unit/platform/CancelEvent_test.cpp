#include "platform/CancelEvent.h"

#include "CancelEventHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// A name of this test process alone, removed again on every path.
class CancelEventTest : public ::testing::Test {
protected:
    const std::string name = "/qel_test_cancel_" + std::to_string(getpid());
    void SetUp() override { removeCancelEvent(name); }
    void TearDown() override { removeCancelEvent(name); }
};

using Clock = std::chrono::steady_clock;

} // namespace

TEST(CancelEventName, HoldsTheProcessId) {
    EXPECT_EQ(CancelEvent::nameFor(1234), "/ZUVIDIDI_CANCELED_EVENT_1234");
    EXPECT_EQ(CancelEvent::nameForThisProcess(),
              "/ZUVIDIDI_CANCELED_EVENT_" + std::to_string(getpid()));
}

TEST_F(CancelEventTest, AbsentEventIsNotCancelledAndIsNotCreated) {
    EXPECT_FALSE(CancelEvent::takeSignal(name, 40));
    EXPECT_EQ(cancelEventValue(name), -1);
}

TEST_F(CancelEventTest, ClearEventWaitsTheFullTimeout) {
    ASSERT_TRUE(createCancelEvent(name));
    const auto start = Clock::now();
    EXPECT_FALSE(CancelEvent::takeSignal(name, 40));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(cancelEventValue(name), 0) << "the host's event must stay";
}

TEST_F(CancelEventTest, SetEventIsTakenAndResetEvenWhenPostedSeveralTimes) {
    ASSERT_TRUE(postCancelEvent(name, 3));
    EXPECT_TRUE(CancelEvent::takeSignal(name, 40));
    EXPECT_EQ(cancelEventValue(name), 0);
    EXPECT_FALSE(CancelEvent::takeSignal(name, 40));
}

TEST_F(CancelEventTest, PostDuringTheWaitIsSeen) {
    ASSERT_TRUE(createCancelEvent(name));
    std::thread host([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        postCancelEvent(name);
    });
    const bool taken = CancelEvent::takeSignal(name, 2000);
    host.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(cancelEventValue(name), 0);
}
