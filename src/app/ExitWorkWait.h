#pragma once
// How long the exit waits for the work under way before it stops the services. A file of its
// own, so that the in-process tests can link a shorter wait in its place.

int ExitWorkWaitMs();
