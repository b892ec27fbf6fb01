# add_hucard(<output.pce> <source.s>): assembles a HuCard image with ca65/ld65.
# Every cartridge shares tests/roms/hucard.cfg and the register names of
# tests/roms/pce.inc; a source that includes another cartridge's source
# (`.include "name.s"`, or a shared part `name.inc`, found beside the source
# or beside pce.inc) is assembled again when that changes.
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

set(HUCARD_DIR ${CMAKE_SOURCE_DIR}/tests/roms)

function(add_hucard output source)
  get_filename_component(name ${output} NAME_WE)
  get_filename_component(dir ${output} DIRECTORY)
  set(object ${dir}/${name}.o)
  get_filename_component(source_dir ${source} DIRECTORY)
  file(STRINGS ${source} lines REGEX "^\\.include \"[A-Za-z0-9_]+\\.(s|inc)\"")
  # Found beside the source first, then among the test cartridges.
  set(includes)
  foreach(line ${lines})
    string(REGEX REPLACE "^\\.include \"(.*)\"$" "\\1" file ${line})
    if(EXISTS ${source_dir}/${file})
      list(APPEND includes ${source_dir}/${file})
    else()
      list(APPEND includes ${HUCARD_DIR}/${file})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CA65} --cpu huc6280 -I ${source_dir} -I ${HUCARD_DIR} -o ${object} ${source}
    COMMAND ${LD65} -C ${HUCARD_DIR}/hucard.cfg -o ${output} ${object}
    DEPENDS ${source} ${includes} ${HUCARD_DIR}/hucard.cfg ${HUCARD_DIR}/pce.inc
    COMMENT "Assembling ${name}.pce"
    VERBATIM)
endfunction()
