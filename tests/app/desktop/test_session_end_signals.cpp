#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "SessionEndSignals.h"

namespace {

using namespace std::chrono_literals;

// A start-up stuck in a call that runs no events never reads the signal pipe: the
// signal must still end the program, as it would without a handler.
TEST(SessionEndSignalsDeathTest, ASignalNobodyTakesEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        EXPECT_EXIT(
            {
                TSessionEndSignals signalsToQt(nullptr, 200ms);
                ::raise(signalNumber);
                // Stuck: no event loop runs here.
                const auto until = std::chrono::steady_clock::now() + 20s;
                while (std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(50ms);
                std::exit(0);
            },
            ::testing::KilledBySignal(signalNumber), "");
    }
}

} // namespace
