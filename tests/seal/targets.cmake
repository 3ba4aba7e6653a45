# Reads the report of the targets' link closures (tests/seal/CMakeLists.txt):
# fails on any library or tool that links SDL or libpng or has them on its
# include path, and when the walk found nothing to check.
file(STRINGS ${REPORT} lines)
list(POP_FRONT lines checked)
foreach(lib courseware text ui ui_hooks ui_input ui_windows content help_screens graphics opening ending coursetools coursetool)
  if(NOT checked MATCHES "(^|[: ])${lib}( |$)")
    message(FATAL_ERROR "the walk did not check ${lib}: ${checked}")
  endif()
endforeach()
if(lines)
  list(JOIN lines "\n" problems)
  message(FATAL_ERROR "SDL or libpng above the platform:\n${problems}")
endif()
message(STATUS "${checked}")
