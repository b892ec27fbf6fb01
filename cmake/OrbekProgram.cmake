# orbek_link_platform(<target> <platform library>...): links a program with the
# front end, which brings the console it hosts (core/host.h), and with one
# implementation of the platform services the front end calls.
function(orbek_link_platform target)
  target_link_libraries(${target} PRIVATE orbek_frontend ${ARGN})
endfunction()
