# The web (Emscripten): the game library is the port's static build for the
# web; each program is GAME.js with GAME.wasm, which the pages
# packaging/web/ makes load (and whose icons it renders); nothing is
# installed.
include(${PROJECT_SOURCE_DIR}/allegro-port/web/WebAllegro.cmake)
set(ARCADE_PLATFORM_FOLDER web)

# arcade_platform_program(GAME): the program's link options for a page.
function(arcade_platform_program game)
  target_link_options(${game} PRIVATE ${ARCADE_WEB_LINK_OPTIONS})
endfunction()
