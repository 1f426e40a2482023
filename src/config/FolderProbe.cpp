#include "config/DataFolders.h"

bool FolderTakesFiles(const std::wstring& folder) { return ProbeFolderForFiles(folder); }
