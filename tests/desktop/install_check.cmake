# Installs the build into a staging folder and checks what a desktop needs:
# the program, its menu entry, the icon (the pixels of resource 102), a MIME
# type that maps *.pce to the entry, and the thumbnailer (run on CARTRIDGE).
#   cmake -DBUILD_DIR=... -DSTAGE=... -DICON_BMP=... -DCARTRIDGE=... -P install_check.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()
set(share ${STAGE}/usr/local/share)

foreach(file ${STAGE}/usr/local/bin/orbek ${share}/applications/orbek.desktop ${share}/mime/packages/orbek.xml
             ${share}/icons/hicolor/32x32/apps/orbek.png)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(STRINGS ${share}/applications/orbek.desktop exec REGEX "^Exec=")
file(STRINGS ${share}/applications/orbek.desktop types REGEX "^MimeType=")
if(NOT exec STREQUAL "Exec=orbek --desktop-entry %f")
  message(FATAL_ERROR "the entry starts: ${exec}")
endif()
execute_process(COMMAND desktop-file-validate ${share}/applications/orbek.desktop
                RESULT_VARIABLE result OUTPUT_VARIABLE problems ERROR_VARIABLE problems)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate: ${problems}")
endif()

# The MIME database built from the installed package knows *.pce as the
# type the entry opens.
execute_process(COMMAND update-mime-database ${share}/mime RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(STRINGS ${share}/mime/globs2 globs REGEX ":\\*\\.pce$")
string(REGEX REPLACE "^MimeType=([^;]*);.*" "\\1" type "${types}")
if(NOT result EQUAL 0 OR NOT globs MATCHES ":${type}:\\*\\.pce")
  message(FATAL_ERROR "*.pce is not ${type} in the installed MIME database: ${globs}")
endif()

# The thumbnailer entry runs the installed script on the same type, and the
# staged script makes a thumbnail (it finds orbek-headless beside it).
set(entry ${share}/thumbnailers/orbek.thumbnailer)
foreach(file ${entry} ${STAGE}/usr/local/bin/orbek-thumbnailer ${STAGE}/usr/local/bin/orbek-headless)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(STRINGS ${entry} thumbnailerExec REGEX "^Exec=")
file(STRINGS ${entry} thumbnailerTypes REGEX "^MimeType=")
if(NOT thumbnailerExec STREQUAL "Exec=/usr/local/bin/orbek-thumbnailer %i %o %s" OR
   NOT thumbnailerTypes STREQUAL types)
  message(FATAL_ERROR "the thumbnailer entry: ${thumbnailerExec} for ${thumbnailerTypes}")
endif()
execute_process(COMMAND ${STAGE}/usr/local/bin/orbek-thumbnailer ${CARTRIDGE} ${STAGE}/thumbnail.png 128
                RESULT_VARIABLE result)
execute_process(COMMAND identify -format "%wx%h" ${STAGE}/thumbnail.png OUTPUT_VARIABLE size ERROR_QUIET)
if(NOT result EQUAL 0 OR NOT size STREQUAL "128x96")
  message(FATAL_ERROR "the installed thumbnailer gave status ${result} and a picture of '${size}', not 128x96")
endif()

# The icon holds the same pixels as resource 102.
execute_process(COMMAND compare -metric AE ${ICON_BMP} ${share}/icons/hicolor/32x32/apps/orbek.png null:
                RESULT_VARIABLE result ERROR_VARIABLE differing)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed icon differs from icon 102 in ${differing} pixels")
endif()
file(REMOVE_RECURSE ${STAGE})
