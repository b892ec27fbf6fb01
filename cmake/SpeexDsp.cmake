# speexdsp's resampler, for the chip's PSG (src/sound/chip_psg.cpp), as the
# target speexdsp::resampler. On Linux: Debian's libspeexdsp-dev. Debian has no
# mingw-w64 build of it, so the Windows build compiles the resampler from
# Debian's source package instead, which scripts/install-deps --windows
# unpacks into /usr/local/src/speexdsp (or give ORBEK_SPEEXDSP_SOURCE). Any
# other build given ORBEK_SPEEXDSP_SOURCE compiles it too (a 32-bit Linux
# build, where Debian's library is 64-bit).
if(TARGET speexdsp::resampler)
  return()
endif()
if((CMAKE_CROSSCOMPILING AND WIN32) OR ORBEK_SPEEXDSP_SOURCE)
  set(ORBEK_SPEEXDSP_SOURCE /usr/local/src/speexdsp CACHE PATH "speexdsp's unpacked source (Debian's source package)")
  if(NOT EXISTS ${ORBEK_SPEEXDSP_SOURCE}/libspeexdsp/resample.c)
    message(FATAL_ERROR "speexdsp's source is not in ${ORBEK_SPEEXDSP_SOURCE}: run scripts/install-deps --windows")
  endif()
  # The header the source package's configure would write.
  set(INCLUDE_STDINT "#include <stdint.h>")
  set(SIZE16 int16_t)
  set(USIZE16 uint16_t)
  set(SIZE32 int32_t)
  set(USIZE32 uint32_t)
  configure_file(${ORBEK_SPEEXDSP_SOURCE}/include/speex/speexdsp_config_types.h.in
                 ${CMAKE_BINARY_DIR}/speexdsp/include/speex/speexdsp_config_types.h @ONLY)
  add_library(speexdsp_resampler STATIC ${ORBEK_SPEEXDSP_SOURCE}/libspeexdsp/resample.c)
  # speexdsp_types.h includes the written header by its bare name (but for
  # Windows, whose types it names itself).
  target_include_directories(speexdsp_resampler SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/speexdsp/include
                             ${CMAKE_BINARY_DIR}/speexdsp/include/speex ${ORBEK_SPEEXDSP_SOURCE}/include)
  # As Debian builds it: floating point, with the SSE inner products.
  target_compile_definitions(speexdsp_resampler PRIVATE FLOATING_POINT USE_SSE EXPORT=)
  target_compile_options(speexdsp_resampler PRIVATE -msse -w)
  add_library(speexdsp::resampler ALIAS speexdsp_resampler)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET GLOBAL speexdsp)
  add_library(speexdsp::resampler ALIAS PkgConfig::SPEEXDSP)
endif()
