# Registers a GoogleTest program's cases with CTest a few to a process: under Wine each process
# costs about 0.2 s of processor time to start, more than most cases take. The cases are listed
# when CTest runs (as gtest_discover_tests' PRE_TEST mode does), so a rebuilt program is listed
# again. Consecutive cases of one suite share a process, at most CASES_PER_RUN of them; a suite
# named in ALONE runs each case in a process of its own (for cases that each take many seconds),
# with ALONE_COST as its CTest COST, so that they start first (CTest orders tests with a COST by
# it, not by the times it measured). A batch's CTest name is its suite and cases:
# "Suite.{First,Second}".
#
# velmo_test_batches(TARGET CASES_PER_RUN n TIMEOUT seconds-per-case COST cost LABELS label
#                    [ALONE suite... ALONE_COST cost])
function(velmo_test_batches target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CASES_PER_RUN;TIMEOUT;COST;LABELS;ALONE_COST" "ALONE")
  if(NOT arg_ALONE_COST)
    set(arg_ALONE_COST ${arg_COST})
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
  # One argument per line: a list (ALONE) keeps its separators.
  string(CONCAT settings
      "set(batch_program \"$<TARGET_FILE:${target}>\")\n"
      "set(batch_emulator \"${CMAKE_CROSSCOMPILING_EMULATOR}\")\n"
      "set(batch_directory \"${CMAKE_CURRENT_BINARY_DIR}\")\n"
      "set(batch_size ${arg_CASES_PER_RUN})\n"
      "set(batch_timeout ${arg_TIMEOUT})\n"
      "set(batch_cost ${arg_COST})\n"
      "set(batch_labels \"${arg_LABELS}\")\n"
      "set(batch_alone \"${arg_ALONE}\")\n"
      "set(batch_alone_cost ${arg_ALONE_COST})\n"
      "set(batch_tests \"${base}_tests-$<CONFIG>.cmake\")\n"
      "include(\"${PROJECT_SOURCE_DIR}/cmake/TestBatchesAdd.cmake\")\n")
  get_property(multi GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi)
    file(GENERATE OUTPUT "${base}-$<CONFIG>.cmake" CONTENT "${settings}")
    file(WRITE "${base}.cmake" "include(\"${base}-\${CTEST_CONFIGURATION_TYPE}.cmake\" OPTIONAL)\n")
  else()
    file(GENERATE OUTPUT "${base}-settings.cmake" CONTENT "${settings}")
    file(WRITE "${base}.cmake" "include(\"${base}-settings.cmake\")\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}.cmake")
endfunction()
