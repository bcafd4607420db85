/*
 * Measures an interval between two clock readings, with one implementation for Windows and one for
 * other systems. start() and stop() store raw readings, and getElapsedTimeInMicroSec() converts
 * them. The other queries scale its result, so they work the same on both platforms.
 */
#include "measurement/Timer1.h"

#ifdef _WIN32

Timer1::Timer1() {
    QueryPerformanceFrequency(&frequency);
    startCount.QuadPart = 0;
    endCount.QuadPart = 0;
    stopped = 0;
    startTimeInMicroSec = 0.0;
    endTimeInMicroSec = 0.0;
}

void Timer1::start() {
    stopped = 0;
    QueryPerformanceCounter(&startCount);
}

void Timer1::stop() {
    stopped = 1;
    QueryPerformanceCounter(&endCount);
}

double Timer1::getElapsedTimeInMicroSec() {
    // `stopped` stays 0 here, so each query of a running timer reads the clock again.
    if (!stopped) QueryPerformanceCounter(&endCount);
    // At 10,000,000 ticks a second a tick is 0.1 microseconds, so 25,000 ticks give 2,500.
    const double micro_per_tick = 1000000.0 / static_cast<double>(frequency.QuadPart);
    startTimeInMicroSec = static_cast<double>(startCount.QuadPart) * micro_per_tick;
    endTimeInMicroSec = static_cast<double>(endCount.QuadPart) * micro_per_tick;
    return endTimeInMicroSec - startTimeInMicroSec;
}

#else

Timer1::Timer1() {
    startCount.tv_sec = startCount.tv_usec = 0;
    endCount.tv_sec = endCount.tv_usec = 0;
    stopped = 0;
    startTimeInMicroSec = 0.0;
    endTimeInMicroSec = 0.0;
}

void Timer1::start() {
    stopped = 0;
    gettimeofday(&startCount, nullptr);
}

void Timer1::stop() {
    stopped = 1;
    gettimeofday(&endCount, nullptr);
}

double Timer1::getElapsedTimeInMicroSec() {
    if (!stopped) gettimeofday(&endCount, nullptr);
    // Joins both fields before subtracting, so no borrow between seconds and microseconds is
    // needed: 2 s and 500,000 become 2,500,000.
    startTimeInMicroSec = static_cast<double>(startCount.tv_sec) * 1000000.0 + static_cast<double>(startCount.tv_usec);
    endTimeInMicroSec = static_cast<double>(endCount.tv_sec) * 1000000.0 + static_cast<double>(endCount.tv_usec);
    return endTimeInMicroSec - startTimeInMicroSec;
}

#endif

Timer1::~Timer1() = default;

double Timer1::getElapsedTime() { return getElapsedTimeInSec(); }

double Timer1::getElapsedTimeInSec() { return getElapsedTimeInMicroSec() * 0.000001; }

double Timer1::getElapsedTimeInMilliSec() { return getElapsedTimeInMicroSec() * 0.001; }
