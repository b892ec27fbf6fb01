# orbek_link_platform(<target> <platform library>...): links a program with the
# front end, one platform and the console. The console and the front end call
# each other (core/host.h) and the front end calls the platform, so the three
# form one group that the linker searches until nothing is left unresolved.
function(orbek_link_platform target)
  target_link_libraries(${target} PRIVATE
    -Wl,--start-group orbek_frontend ${ARGN} orbek_console -Wl,--end-group)
endfunction()
