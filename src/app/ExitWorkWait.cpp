#include "app/ExitWorkWait.h"

int ExitWorkWaitMs() { return 20000; }
