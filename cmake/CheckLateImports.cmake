# Fails when the program the build makes imports a library it should load only at its first call
# (src/base/LateCalls.h): imported, the library and all it imports would load, and start, before
# wWinMain.
#   cmake -DOBJDUMP=<objdump> -DEXE=<VelmoBotRun.exe> -P CheckLateImports.cmake
set(late comctl32 ole32 oleaut32 shell32 shlwapi shcore msimg32 msftedit riched20)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed: ${error}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]*" lines "${headers}")
set(imports)
foreach(line ${lines})
  string(REGEX REPLACE "DLL Name: ([^ \r]*).*" "\\1" name "${line}")
  string(TOLOWER "${name}" name)
  list(APPEND imports ${name})
endforeach()
# An import table that could not be read would pass for want of names.
list(FIND imports kernel32.dll kernel32)
if(kernel32 EQUAL -1)
  message(FATAL_ERROR "${EXE}: kernel32.dll is not among the imports read (${imports}), so they cannot tell")
endif()

set(found)
foreach(name ${late})
  list(FIND imports ${name}.dll at)
  if(NOT at EQUAL -1)
    list(APPEND found ${name}.dll)
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${EXE} imports what it should load at the first call: ${found}")
endif()
message(STATUS "${EXE} imports ${imports}")
