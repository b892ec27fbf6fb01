# Checks the names a Windows executable or DLL exports.
#   FILE     the binary
#   ONLY     ON: EclCreate6280 must be the only one; otherwise it must be among them
cmake_minimum_required(VERSION 3.25)
foreach(var OBJDUMP FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_pe_exports: ${var} not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${FILE}")
endif()
# The export names: the lines "[   n] Name" after "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${listing}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
set(names)
foreach(entry ${entries})
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
  list(APPEND names ${name})
endforeach()
if(NOT "EclCreate6280" IN_LIST names)
  message(FATAL_ERROR "${FILE} does not export EclCreate6280 by name; its exports: ${names}")
endif()
if(ONLY AND NOT names STREQUAL "EclCreate6280")
  message(FATAL_ERROR "${FILE} exports more than EclCreate6280: ${names}")
endif()
