# The game library for the web: the static build that
# allegro-port/web/build.sh leaves under ALLEGRO_WEB_PREFIX, given under
# the target name the Linux build gets from pkg-config, so that every game
# links the same name. Everything is built with threads: the game runs in a
# worker (PROXY_TO_PTHREAD) beside the library's timer and input threads,
# while the page's own thread shows its screen and takes its input.
set(ALLEGRO_WEB_PREFIX "${PROJECT_SOURCE_DIR}/build/web-allegro/install"
    CACHE PATH "Where the library built for the web is installed")
if(NOT EXISTS "${ALLEGRO_WEB_PREFIX}/lib/liballeg.a")
  message(FATAL_ERROR "No library for the web in ${ALLEGRO_WEB_PREFIX}: "
                      "run allegro-port/web/build.sh first")
endif()
# Optimised for size, as bitcode: the link (-flto) sees the games and the
# library whole and keeps only what they call.
add_compile_options(-pthread -Oz -flto)
add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
set_target_properties(PkgConfig::ALLEGRO PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ALLEGRO_WEB_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "${ALLEGRO_WEB_PREFIX}/lib/liballeg.a")
# The program's threads are made before main starts (the game, the timer,
# the input), so that none waits for a worker to load. Its memory is fixed:
# growing shared memory would slow every access from JavaScript. The games
# open no file (no file system), never jump out of a function (no longjmp)
# and take the smaller allocator (emmalloc, safe with threads).
set(ARCADE_WEB_LINK_OPTIONS
    -pthread -sPROXY_TO_PTHREAD=1 -sPTHREAD_POOL_SIZE=3 -sEXIT_RUNTIME=1
    -sINITIAL_MEMORY=67108864 -sENVIRONMENT=web,worker
    -Oz -flto -sFILESYSTEM=0 -sMALLOC=emmalloc -sSUPPORT_LONGJMP=0)
