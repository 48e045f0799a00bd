#pragma once

// Points the embedded engine's lock files at a folder of the user's own before the first
// database call, unless FIREBIRD_LOCK is set already.
void prepareEngineEnvironment();
