// The log's clock, LogLocalTime, in a file of its own so that the in-process tests can link
// another in its place.
#include "log/Log.h"

SYSTEMTIME LogLocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}
