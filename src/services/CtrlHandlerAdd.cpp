#include "services/CtrlHandlerAdd.h"

bool AddConsoleCtrlHandler(PHANDLER_ROUTINE handler) { return SetConsoleCtrlHandler(handler, TRUE) != FALSE; }
