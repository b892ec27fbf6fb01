# Cross-building the 32-bit Windows program with Debian's mingw-w64 (i686).
# Test programs run under Wine (cmake/Wine.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One file to hand to a user: the C and C++ runtimes and the threads library
# linked in, no DLLs beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# SSE2, which every Windows since 8 requires, for floating point in place of
# the x87 (whose float-to-integer conversions switch its control word twice
# each) and for 64-bit integer work in vector registers; tuned for today's
# processors, not the Pentium 4.
#
# With SSE, GCC for 32-bit Windows assumes by default that a function may be
# entered with the stack on any 4-byte boundary, as the system's ABI allows,
# and realigns it in every function that keeps a vector or 64-bit value on
# the stack, at the cost of a register. The program's own threads start
# aligned to 16 bytes (the C runtime's entry and winpthreads' thread start
# realign) and GCC's code keeps that; the system's callbacks into the
# program realign on entry (force_align_arg_pointer). So the program is
# compiled for an aligned stack; the CPU component, whose DLL other programs
# call, and the code it calls are the exception (src/exec6280/CMakeLists.txt).
set(ORBEK_I686_FLAGS "-march=pentium4 -mtune=generic -mfpmath=sse -mincoming-stack-boundary=4")
set(CMAKE_C_FLAGS_INIT ${ORBEK_I686_FLAGS})
set(CMAKE_CXX_FLAGS_INIT ${ORBEK_I686_FLAGS})
