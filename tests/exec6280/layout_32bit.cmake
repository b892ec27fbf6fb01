# Compiles the public header for a 32-bit target, where it asserts the record
# layout other 32-bit programs rely on. Says "skipped" (the test is then
# reported as skipped) when the compiler cannot build for 32 bits (Debian:
# g++-multilib).
file(WRITE ${WORK_DIR}/probe.cpp "#include <cstdint>\nint main() { return 0; }\n")
execute_process(COMMAND ${CXX} -m32 -std=c++20 -fsyntax-only ${WORK_DIR}/probe.cpp
                RESULT_VARIABLE probe OUTPUT_QUIET ERROR_QUIET)
if(NOT probe EQUAL 0)
  message("skipped: ${CXX} cannot compile for a 32-bit target (install g++-multilib)")
else()
  execute_process(COMMAND ${CXX} -m32 -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I${SOURCE_DIR}/src ${SOURCE}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "exec6280.h does not give the 32-bit record layout")
  endif()
endif()
