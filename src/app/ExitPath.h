#pragma once
// The one way out of the program, and the end of the session, which takes the same way.
#include <windows.h>

// Runs the exit path and destroys the main window (the tray menu's "退出后台管理").
void ExitProgram();

// At start-up: when the session ends, the system turns to the manager before the programs that
// have not asked for a turn of their own, its services among them.
void AskForEarlyTurnAtSessionEnd();

// WM_QUERYENDSESSION: tells the system why the manager needs time ("正在停止后台服务…") and
// agrees to the end of the session.
bool AgreeToSessionEnd();

// WM_ENDSESSION. When the session ends, the exit's stop runs with both services stopped side by
// side, and the day file is written out before this returns: the system may end the process at
// any moment after, and the services' jobs end with it. An exit already under way is waited for,
// not repeated. The window goes afterwards. Either way the reason goes.
void EndSession(bool ending);
