# The shared libraries the built binaries load: the tools (CLEAN) load no SDL;
# the programs (HOSTED), with the window host, do (so the search can see it).
foreach(kind CLEAN HOSTED)
  foreach(bin ${${kind}})
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${bin} RESOLVED_DEPENDENCIES_VAR deps UNRESOLVED_DEPENDENCIES_VAR missing)
    set(sdl FALSE)
    foreach(d ${deps} ${missing})
      get_filename_component(name ${d} NAME)
      if(name MATCHES "^libSDL2")
        set(sdl TRUE)
      endif()
    endforeach()
    if(kind STREQUAL "CLEAN" AND sdl)
      message(FATAL_ERROR "${bin} loads SDL")
    elseif(kind STREQUAL "HOSTED" AND NOT sdl)
      message(FATAL_ERROR "${bin} does not load SDL: the search for it sees nothing")
    endif()
  endforeach()
endforeach()

# The programs load no PDF library: the courseware's kept PDFs are made by
# prn2pdf, in a process of its own, so that cairo, pixman, FreeType and
# fontconfig take no memory in the window.
foreach(bin ${HOSTED})
  file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${bin} RESOLVED_DEPENDENCIES_VAR deps UNRESOLVED_DEPENDENCIES_VAR missing)
  foreach(d ${deps} ${missing})
    get_filename_component(name ${d} NAME)
    if(name MATCHES "^lib(cairo|pixman-1|freetype|fontconfig)\\.so")
      message(FATAL_ERROR "${bin} loads ${name}")
    endif()
  endforeach()
endforeach()
