#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <unistd.h>

#include "TerminationSignals.h"

namespace {

using namespace std::chrono_literals;
using Duration = TWedgedThreadJudge::Duration;

// A window thread's course after a signal: in each step of wall time it uses the given
// share of a processor.
struct ThreadCourse {
    const char* name;
    double processorShare;
    Duration length;
    bool wedged;
};

TEST(WedgedThreadJudge, TellsAWedgedThreadFromASlowOne)
{
    const Duration pickUp = 5s;
    const Duration step = 250ms;
    const ThreadCourse courses[] = {
        // A loaded machine gives a thread that works a sixth of a processor, or less.
        {"works slowly on a loaded machine", 1.0 / 6, 25s, false},
        {"works very slowly", 1.0 / 40, 60s, false},
        {"waits in one call", 0.0, 5s + step, true},
        {"wakes now and then but does nothing", 1.0 / 1000, 5s + step, true},
        {"spins without taking the signal", 1.0, 5s + step, true},
    };
    for (const ThreadCourse& course : courses) {
        SCOPED_TRACE(course.name);
        Duration wall = 1000s;
        Duration processor = 3s;
        TWedgedThreadJudge judge(pickUp, wall, processor);
        bool wedged = false;
        for (Duration passed{0}; passed < course.length && !wedged; passed += step) {
            wall += step;
            processor += std::chrono::duration_cast<Duration>(step * course.processorShare);
            wedged = judge.Wedged(wall, processor);
        }
        EXPECT_EQ(wedged, course.wedged);
    }
}

// The window thread stops working after a while: it is judged by the last pick-up
// time, not by the work it did before.
TEST(WedgedThreadJudge, AThreadThatStopsWorkingIsWedgedAPickUpTimeLater)
{
    TWedgedThreadJudge judge(5s, 0s, 0s);
    Duration wall = 0s;
    Duration processor = 0s;
    while (wall < 3s) {
        wall += 250ms;
        processor += 50ms;
        ASSERT_FALSE(judge.Wedged(wall, processor));
    }
    const Duration stoppedAt = wall;
    do {
        wall += 250ms;
    } while (!judge.Wedged(wall, processor) && wall < 60s);
    EXPECT_GE(wall - stoppedAt, 4s);
    EXPECT_LE(wall - stoppedAt, 5s + 250ms);
}

// Uses the calling thread's processor for about `used` of its own processor time.
void Work(Duration used)
{
    const auto now = [] {
        timespec spent{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
    };
    const Duration until = now() + used;
    while (now() < until) {
    }
}

// A signal nobody takes ends the process as it would without a handler, once the
// window thread is wedged: stuck in one call, or spinning.
TEST(TerminationSignalsDeathTest, ASignalAWedgedThreadDoesNotTakeEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        EXPECT_EXIT(
            {
                TTerminationSignals signals(200ms);
                ::raise(signalNumber);
                std::this_thread::sleep_for(60s);  // stuck in one call
                std::exit(0);
            },
            ::testing::KilledBySignal(signalNumber), "");
    }
    EXPECT_EXIT(
        {
            TTerminationSignals signals(200ms);
            ::raise(SIGTERM);
            Work(60s);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

// A window thread that works slowly (a loaded machine) takes the signal long after
// the pick-up time: the process goes on and ends its own way.
TEST(TerminationSignalsDeathTest, ASlowThreadTakesTheSignalLate)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTerminationSignals signals(400ms);
            ::raise(SIGTERM);
            // About a tenth of a processor for well over three pick-up times.
            const auto until = std::chrono::steady_clock::now() + 1500ms;
            while (std::chrono::steady_clock::now() < until) {
                Work(1ms);
                std::this_thread::sleep_for(9ms);
            }
            char byte = 0;
            while (::read(TTerminationSignals::EventLoopDescriptor(), &byte, 1) == 1)
                TTerminationSignals::NoteSignalTaken();
            std::exit(byte == SIGTERM ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
