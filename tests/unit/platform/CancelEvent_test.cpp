/*
 * Checks a cancel flag that a host raises by posting a named semaphore and that the code under
 * test polls and resets. The fixture supplies a name holding this process's id; the host's side is
 * played by helper functions, a thread or a forked child. The flag is read either by the one-shot
 * takeSignal() or by a held object whose take() is called again and again.
 */
#include "platform/CancelEvent.h"

#include "CancelEventHost.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A name of this test process alone, removed again on every path.
class CancelEventTest : public ::testing::Test {
protected:
    const std::string name = "/qel_test_cancel_" + std::to_string(getpid());
    // Linux keeps the named semaphore "/x" as the file /dev/shm/sem.x, which lets the tests change
    // its mode and owner.
    const std::string file = "/dev/shm/sem.qel_test_cancel_" + std::to_string(getpid());
    // A named semaphore outlives its process, so one left by an aborted run with the same id is
    // removed first.
    void SetUp() override { removeCancelEvent(name); }
    void TearDown() override { removeCancelEvent(name); }
};

} // namespace

TEST(CancelEventName, HoldsTheProcessId) {
    EXPECT_EQ(CancelEvent::nameFor(1234), "/ZUVIDIDI_CANCELED_EVENT_1234");
    EXPECT_EQ(CancelEvent::nameForThisProcess(),
              "/ZUVIDIDI_CANCELED_EVENT_" + std::to_string(getpid()));
}

TEST_F(CancelEventTest, AbsentEventIsNotCancelledAndIsNotCreated) {
    EXPECT_FALSE(CancelEvent::takeSignal(name));
    CancelEvent held(name);
    EXPECT_FALSE(held.take());
    // The helper gives -1 when there is no semaphore: looking must not create one.
    EXPECT_EQ(cancelEventValue(name), -1);
}

TEST_F(CancelEventTest, ClearEventIsNotCancelledAndStays) {
    ASSERT_TRUE(createCancelEvent(name));
    EXPECT_FALSE(CancelEvent::takeSignal(name));
    CancelEvent held(name);
    EXPECT_FALSE(held.take());
    EXPECT_FALSE(held.take());
    EXPECT_EQ(cancelEventValue(name), 0) << "the host's event must stay";
}

TEST_F(CancelEventTest, SetEventIsTakenAndResetEvenWhenPostedSeveralTimes) {
    ASSERT_TRUE(postCancelEvent(name, 3));
    EXPECT_TRUE(CancelEvent::takeSignal(name));
    // One look uses up all three posts, so they count as a single cancellation.
    EXPECT_EQ(cancelEventValue(name), 0);
    EXPECT_FALSE(CancelEvent::takeSignal(name));
}

// Held open, the semaphore sees every later post at the next look, whoever posts it, also when
// it was made after the first look.
TEST_F(CancelEventTest, HeldEventTakesEachLaterPost) {
    // The object is made before the semaphore exists, so a failed first open must not be final.
    CancelEvent held(name);
    EXPECT_FALSE(held.take());
    ASSERT_TRUE(createCancelEvent(name));
    EXPECT_FALSE(held.take());
    for (int round = 0; round < 3; ++round) {
        std::thread host([this] { postCancelEvent(name, 2); });
        host.join();
        EXPECT_TRUE(held.take()) << round;
        EXPECT_EQ(cancelEventValue(name), 0);
        EXPECT_FALSE(held.take());
    }
    // Another process posts.
    const pid_t child = fork();
    if (child == 0) {
        postCancelEvent(name);
        // _exit keeps the child from running the parent's exit handlers and the rest of the tests.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(held.take());
}

// Only the process's own user's semaphore, writable by nobody else, may cancel.
TEST_F(CancelEventTest, EventThatOthersMayWriteIsIgnored) {
    struct Row {
        mode_t mode;
        bool taken;
    };
    // Reading by others is harmless, so 0644 counts; a single write bit for group or others is
    // enough to refuse.
    const Row rows[] = {{0600, true}, {0644, true}, {0620, false}, {0602, false}, {0666, false}};
    for (const Row& r : rows) {
        removeCancelEvent(name);
        ASSERT_TRUE(postCancelEvent(name));
        ASSERT_EQ(::chmod(file.c_str(), r.mode), 0);
        EXPECT_EQ(CancelEvent::takeSignal(name), r.taken) << std::oct << r.mode;
        CancelEvent held(name);
        // An accepted signal was reset to 0 by takeSignal, so the held form needs a new post.
        postCancelEvent(name);
        EXPECT_EQ(held.take(), r.taken) << std::oct << r.mode;
    }
}

TEST_F(CancelEventTest, EventOfAnotherUserIsIgnored) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a semaphore to another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_TRUE(postCancelEvent(name));
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // Root could open and reset this semaphore regardless, so the refusal has to come from
    // comparing owners.
    EXPECT_FALSE(CancelEvent::takeSignal(name));
    CancelEvent held(name);
    EXPECT_FALSE(held.take());
    EXPECT_EQ(cancelEventValue(name), 1) << "left alone";
}

TEST_F(CancelEventTest, NamesThatAreNotSemaphoresOfThisFolder) {
    for (const char* bad : {"", "/", "no_slash", "/a/b", "/../sem.x"})
        EXPECT_FALSE(CancelEvent::takeSignal(bad)) << bad;
}
