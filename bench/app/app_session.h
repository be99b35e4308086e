#pragma once

// One run of the real app inside the benchmark: the root window exactly as the program builds
// it, driven through the store's operations, with its figures printed as "name value" lines
// on standard output for the benchmark's parent process to collect.

#include <QString>

namespace tarnwick::bench {

struct SessionOptions {
    QString origin;  // the bundled service
    int idleSeconds; // how long the idle figure watches the app
};

// Signs in to the demo account, waits for the first full sync and its cache write, and
// prints how many messages the app holds.
int runSignIn(int argc, char** argv, const SessionOptions& options);

// Starts with the saved session and cache and prints: first rows painted, sync done, a
// change → rows painted, a delivery → row painted, search keystrokes → rows painted, the
// resident memory, and the processor time while idle.
int runMeasured(int argc, char** argv, const SessionOptions& options);

// Starts with the saved session and cache, prints when the first rows were painted, and quits.
int runStartOnly(int argc, char** argv);

} // namespace tarnwick::bench
