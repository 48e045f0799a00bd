#pragma once

// Keeps tests off the developer's own files and locale: test-mode standard paths, a fixed
// locale, the offscreen platform and engine lock files in a folder of the process's own.
void prepareTestEnvironment();
