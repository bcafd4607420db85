#pragma once
// Interval timer with microsecond resolution over the platform's clock:
// the performance counter on Windows, gettimeofday elsewhere.

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/time.h>
#endif

class Timer1 {
public:
    Timer1();
    ~Timer1();

    void start();  // starts or restarts the interval
    void stop();   // ends the interval

    // All queries recompute the two instants; on a running timer they also take
    // a fresh end reading, so they report the time up to the query.
    double getElapsedTime();          // seconds
    double getElapsedTimeInSec();     // seconds
    double getElapsedTimeInMilliSec();
    double getElapsedTimeInMicroSec();

private:
    double startTimeInMicroSec;
    double endTimeInMicroSec;
    int stopped;
#ifdef _WIN32
    LARGE_INTEGER frequency;
    LARGE_INTEGER startCount;
    LARGE_INTEGER endCount;
#else
    timeval startCount;
    timeval endCount;
#endif
};
