#pragma once

// Keeps tests off the developer's own files and locale and off what is installed: test-mode
// standard paths, a fixed locale, the offscreen platform, and engine lock files and system data
// folders in folders of the process's own.
void prepareTestEnvironment();
