#pragma once
#define IDI_APP          1
// Button pictures: the id is the 26-pixel art (100 %), plus 1000 the 39-pixel art (150 %),
// plus 2000 the 52-pixel art (200 %); src/ui/DpiImages.h picks one for the window's DPI.
#define IDB_START        101
#define IDB_STOP         102
#define IDB_CLOUD        103
#define IDB_CONSOLE      104
#define IDB_SETTINGS     105
#define IDB_START_39     1101
#define IDB_STOP_39      1102
#define IDB_CLOUD_39     1103
#define IDB_CONSOLE_39   1104
#define IDB_SETTINGS_39  1105
#define IDB_START_52     2101
#define IDB_STOP_52      2102
#define IDB_CLOUD_52     2103
#define IDB_CONSOLE_52   2104
#define IDB_SETTINGS_52  2105
