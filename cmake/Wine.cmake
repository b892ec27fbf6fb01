# Cross-built programs run under Wine through cmake/wine-run.sh, in a prefix of
# their own inside the build tree. Tests that run a program under Wine need the
# fixture "wine" (tests/windows/CMakeLists.txt), which makes the prefix and
# keeps a wineserver for the run.
set(ORBEK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
set(ORBEK_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORBEK_WINE_RUN} ${ORBEK_WINE_PREFIX})
