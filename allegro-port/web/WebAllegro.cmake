# The game library for the web: the static build that
# allegro-port/web/build.sh leaves under ALLEGRO_WEB_PREFIX, given under
# the target name the Linux build gets from pkg-config, so that every game
# links the same name. One thread, the page's own: the game runs there and
# gives it back whenever it waits (the library's web layer, src/web).
set(ALLEGRO_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-allegro/install"
    CACHE PATH "Where the library built for the web is installed")
if(NOT EXISTS "${ALLEGRO_WEB_PREFIX}/lib/liballeg.a")
  message(FATAL_ERROR "No library for the web in ${ALLEGRO_WEB_PREFIX}: "
                      "run allegro-port/web/build.sh first")
endif()
# Optimised for size, as bitcode: the link (-flto) sees the games and the
# library whole and keeps only what they call.
add_compile_options(-Oz -flto)
add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
set_target_properties(PkgConfig::ALLEGRO PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ALLEGRO_WEB_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "${ALLEGRO_WEB_PREFIX}/lib/liballeg.a")
# A wait gives the page its thread back and resumes where it was
# (Asyncify). Only the calls that lead to a wait are made able to unwind:
# the link finds them from the waits up, through direct calls only (the
# library's rest and blit call the web's own by name), so that no call
# through a pointer, of which the library makes many, is instrumented.
set(ALLEGRO_WEB_ASYNCIFY -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1)
# The library's input functions, which the page's events call
# (allegro-web.js).
set(ALLEGRO_WEB_EXPORTS
    "-sEXPORTED_FUNCTIONS=['_main','_allegro_web_key','_allegro_web_pointer','_allegro_web_button','_allegro_web_wheel']")
# The program's memory is fixed, so that the page's views of the screen
# stay valid. The games open no file (no file system), never jump out of a
# function (no longjmp) and take the smaller allocator (emmalloc).
set(ARCADE_WEB_LINK_OPTIONS
    ${ALLEGRO_WEB_ASYNCIFY} ${ALLEGRO_WEB_EXPORTS} -sEXIT_RUNTIME=1
    -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web
    -Oz -flto -sFILESYSTEM=0 -sMALLOC=emmalloc -sSUPPORT_LONGJMP=0)
