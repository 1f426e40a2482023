#include "config/AppConfig.h"

std::wstring RunDirectory() { return ExecutableFolder(); }
