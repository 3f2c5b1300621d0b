# Windows (MinGW-w64 cross-build): the game library and SDL2 (the pads) are
# the ports' static builds; each program is a windowed program with its
# icon, version information and manifest compiled in (windres).
enable_language(RC)
include(${PROJECT_SOURCE_DIR}/allegro-port/windows/WindowsAllegro.cmake)
include(${PROJECT_SOURCE_DIR}/sdl-port/windows/WindowsSDL.cmake)
set(ARCADE_PLATFORM_FOLDER windows)
find_program(ICOTOOL icotool REQUIRED)

# arcade_platform_program(GAME): the program's Windows parts, and its install.
function(arcade_platform_program game)
  # A windowed program: no console opens beside the game.
  set_target_properties(${game} PROPERTIES WIN32_EXECUTABLE ON)
  arcade_windows_resources(${game})
  arcade_install_program(${game})
endfunction()

# A Windows program's resources (data/windows/game.rc.in): its icon at 16 to
# 256 pixels rendered from data/GAME.svg, its version information (name and
# description from the menu entry, version from debian/changelog, copyright
# and licence from LICENSE) and its manifest.
set(ARCADE_WINDOWS_ICON_SIZES 16 24 32 48 64 128 256)
# Sizes stored as PNG inside the .ico, as Windows Vista and later read them;
# the smaller ones stay bitmaps for every reader.
set(ARCADE_WINDOWS_ICON_PNG_SIZES 256)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ARCADE_LICENCE LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ARCADE_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\(c\\) )?[0-9-]+ " "" ARCADE_AUTHORS "${ARCADE_COPYRIGHT}")
function(arcade_desktop_entry game key out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/data/${game}.desktop line REGEX "^${key}=" LIMIT_COUNT 1)
  string(REGEX REPLACE "^${key}=" "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

function(arcade_windows_resources game)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(svg ${PROJECT_SOURCE_DIR}/data/${game}.svg)
  set(bitmaps)
  set(pngs)
  set(all)
  foreach(size ${ARCADE_WINDOWS_ICON_SIZES})
    set(png ${dir}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                       DEPENDS ${svg} VERBATIM)
    if(size IN_LIST ARCADE_WINDOWS_ICON_PNG_SIZES)
      list(APPEND pngs -r ${png})
    else()
      list(APPEND bitmaps ${png})
    endif()
    list(APPEND all ${png})
  endforeach()
  set(ICON ${dir}/${game}.ico)
  add_custom_command(OUTPUT ${ICON}
                     COMMAND ${ICOTOOL} -c -o ${ICON} ${bitmaps} ${pngs}
                     DEPENDS ${all} VERBATIM)

  set(GAME ${game})
  arcade_desktop_entry(${game} Name NAME)
  arcade_desktop_entry(${game} Comment COMMENT)
  set(VERSION ${PROJECT_VERSION})
  set(VERSION_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
    set(VERSION_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  endif()
  string(REPLACE "." "," VERSION_COMMAS "${VERSION_DOTTED}")
  set(AUTHORS "${ARCADE_AUTHORS}")
  set(COPYRIGHT "${ARCADE_COPYRIGHT}")
  set(LICENCE "${ARCADE_LICENCE}")
  set(MANIFEST ${dir}/${game}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/game.manifest.in ${MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/game.rc.in ${dir}/${game}.rc @ONLY)
  set_source_files_properties(${dir}/${game}.rc PROPERTIES OBJECT_DEPENDS "${ICON};${MANIFEST}")
  target_sources(${game} PRIVATE ${dir}/${game}.rc)
  add_custom_target(${game}_icon DEPENDS ${ICON})
  add_dependencies(${game} ${game}_icon)
endfunction()
