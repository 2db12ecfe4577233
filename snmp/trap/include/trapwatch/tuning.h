// Internal parameters of the listener, for tests and tools that cannot wait
// for the printer-facing defaults.
#pragma once

#include <chrono>

// How long the keep-alive of a client entry waits between renewals of its
// rows at the printer (30 s unless set); gives the previous period.
std::chrono::milliseconds vrt_set_renewal_period(std::chrono::milliseconds period);
