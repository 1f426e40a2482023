#pragma once
#define IDI_APP          1
#define IDB_START        101
#define IDB_STOP         102
#define IDB_CLOUD        103
#define IDB_CONSOLE      104
#define IDB_SETTINGS     105
