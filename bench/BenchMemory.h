#pragma once

// The process's memory as the kernel counts it, in megabytes.

// The highest resident size the process ever had.
double peakMegabytes();
// The highest resident size since the last resetPeak(), from /proc: getrusage's never goes down.
double peakSinceResetMegabytes();
void resetPeak();
