/*
 * Checks the timer while running, after a stop, after a restart and without a start. A query on a
 * running timer measures up to that moment and does not stop it; stop() fixes the value until the
 * next start(). Sleeps create intervals of known minimum length, so the bounds are mostly
 * one-sided and tolerate a slow machine.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/time.h>
#endif

#include <chrono>
#include <thread>

#include "measurement/Timer1.h"

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(Timer1, RunningTimerReportsUpToTheQueryAndKeepsRunning) {
    Timer1 timer;
    timer.start();
    sleep_ms(2);
    const double first = timer.getElapsedTimeInMicroSec();
    sleep_ms(2);
    const double second = timer.getElapsedTimeInMicroSec();
    // The sleep lasts at least 2000 microseconds; half of that leaves room for clock granularity.
    EXPECT_GE(first, 1000.0);
    EXPECT_GT(second, first);
    timer.stop();
    const double stopped = timer.getElapsedTimeInMicroSec();
    EXPECT_GE(stopped, second);
    sleep_ms(2);
    EXPECT_EQ(timer.getElapsedTimeInMicroSec(), stopped);  // a stopped timer does not move
}

TEST(Timer1, UnitsDeriveFromMicroseconds) {
    Timer1 timer;
    timer.start();
    sleep_ms(1);
    timer.stop();
    const double us = timer.getElapsedTimeInMicroSec();
    // Exact equality holds only if the timer multiplies by these same factors; dividing by 1000
    // could round differently.
    EXPECT_EQ(timer.getElapsedTimeInMilliSec(), us * 0.001);
    EXPECT_EQ(timer.getElapsedTimeInSec(), us * 0.000001);
    EXPECT_EQ(timer.getElapsedTime(), timer.getElapsedTimeInSec());
}

TEST(Timer1, RestartBeginsANewInterval) {
    Timer1 timer;
    timer.start();
    sleep_ms(5);
    timer.stop();
    const double longer = timer.getElapsedTimeInMicroSec();
    // The 5 ms of the first interval must not be carried over.
    timer.start();
    timer.stop();
    EXPECT_LT(timer.getElapsedTimeInMicroSec(), longer);
}

#ifdef _WIN32
TEST(Timer1, NeverStartedTimerReportsThePerformanceCountersWholeCount) {
    Timer1 timer;
    const double first = timer.getElapsedTimeInMicroSec();
    EXPECT_GT(first, 0.0);
    EXPECT_GE(timer.getElapsedTimeInMicroSec(), first);
}
#else
TEST(Timer1, NeverStartedTimerReportsTheClocksWholeCount) {
    Timer1 timer;
    timeval now{};
    gettimeofday(&now, nullptr);
    const double epoch_us = static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_usec);
    // Without a start the interval counts from zero, so it equals the time since the epoch. The
    // tolerance of 5e6 microseconds is 5 seconds.
    EXPECT_NEAR(timer.getElapsedTimeInMicroSec(), epoch_us, 5e6);
}
#endif

}  // namespace
