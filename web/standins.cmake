# The browser tree: text/ asks for cairo and IPA Gothic for its PDF writer, which
# the browser build replaces by web/printweb.cpp (the page draws printed pages
# itself). Empty package descriptions and a font path that is never read let
# text/ configure unchanged; web/CMakeLists.txt swaps the writer's sources.
set(standin_pc ${CMAKE_BINARY_DIR}/standin-pkgconfig)
foreach(pkg cairo cairo-pdf cairo-ft freetype2)
  file(WRITE ${standin_pc}/${pkg}.pc
       "Name: ${pkg}\nDescription: stand-in: the browser build draws printed pages in the page\nVersion: 99\n"
       "Cflags:\nLibs:\n")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} ${standin_pc})
set(ENV{PKG_CONFIG_PATH} "")
set(IPA_GOTHIC_TTF ${standin_pc}/no-font CACHE FILEPATH "The browser build sets no PDF" FORCE)
