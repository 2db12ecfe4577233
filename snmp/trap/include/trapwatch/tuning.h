// Internal parameters of the listener, for tests and tools that cannot wait
// for the printer-facing defaults.
#pragma once

#include <chrono>
#include <cstdint>

// How long the keep-alive of a client entry waits between renewals of its
// rows at the printer (30 s unless set); gives the previous period.
std::chrono::milliseconds vrt_set_renewal_period(std::chrono::milliseconds period);

// How many renewals the keep-alives of this process have finished on their
// own threads. The wait between renewals runs on the tick count, so a test
// that holds the clock (pxl::FreezeClock) and moves it on by a period can
// wait for exactly the renewals that became due.
uint64_t vrt_renewals_finished();
