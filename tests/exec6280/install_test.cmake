# Installs the component into a fresh prefix, then builds and runs a program
# against it the way an outside project would: through pkg-config.
# With WINE_RUN and WINE_PREFIX set, the build is for Windows: the program links
# the import library, is put beside exec6280.dll and runs under Wine.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
if(DEFINED WINE_RUN)
  set(installed ${BINDIR}/exec6280.dll ${LIBDIR}/libexec6280.dll.a)
  set(consumer ${prefix}/${BINDIR}/consumer.exe)
  set(run ${WINE_RUN} ${WINE_PREFIX})
  # The C++ runtime linked in (Wine has no mingw-w64 DLLs); -static would
  # refuse the import library.
  set(static -static-libgcc -static-libstdc++)
else()
  set(installed ${LIBDIR}/libexec6280.so ${LIBDIR}/libexec6280.so.1)
  set(consumer ${WORK_DIR}/consumer)
  set(run)
  set(static)
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component exec6280
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

foreach(file ${installed} ${LIBDIR}/pkgconfig/exec6280.pc ${INCLUDEDIR}/exec6280/exec6280.h)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs exec6280 OUTPUT_VARIABLE flags RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find exec6280")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(build_flags UNIX_COMMAND "${CXXFLAGS}")  # the build's own, sanitizers included

execute_process(COMMAND ${CXX} ${build_flags} -std=c++20 -Wall -Wextra -Werror ${SOURCE} -o ${consumer} ${flags} ${static}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not build against the installed component (${flags})")
endif()

set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
execute_process(COMMAND ${run} ${consumer} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer failed: ${output}")
endif()
