# SDL2 on Windows, for the pads: the static build that
# sdl-port/windows/build.sh leaves under SDL_WINDOWS_PREFIX, given under the
# target name the Linux build gets from pkg-config, so that the pad reader
# links the same name everywhere. Only Windows' own DLLs are loaded: the
# system libraries below are what its joysticks, events and threads call.
set(SDL_WINDOWS_PREFIX "${PROJECT_SOURCE_DIR}/build/windows-sdl/install"
    CACHE PATH "Where SDL2 built for Windows is installed")
if(NOT EXISTS "${SDL_WINDOWS_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No SDL2 for Windows in ${SDL_WINDOWS_PREFIX}: "
                      "run sdl-port/windows/build.sh first")
endif()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SDL_WINDOWS_PREFIX}/include/SDL2"
  # The games have their own main(): SDL's header must not rename it.
  INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED
  INTERFACE_LINK_LIBRARIES
    "${SDL_WINDOWS_PREFIX}/lib/libSDL2.a;user32;winmm;ole32;oleaut32;setupapi;advapi32;version;uuid")
