# The game library on Windows: the static build that
# allegro-port/windows/build.sh leaves under ALLEGRO_WINDOWS_PREFIX. It has
# no pkg-config file, so its flags are given here, under the target name the
# Linux build gets from pkg-config, so that every game links the same name.
set(ALLEGRO_WINDOWS_PREFIX "${PROJECT_SOURCE_DIR}/build/windows-allegro/install"
    CACHE PATH "Where the library built for Windows is installed")
if(NOT EXISTS "${ALLEGRO_WINDOWS_PREFIX}/lib/liballeg.a")
  message(FATAL_ERROR "No library for Windows in ${ALLEGRO_WINDOWS_PREFIX}: "
                      "run allegro-port/windows/build.sh first")
endif()
add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
set_target_properties(PkgConfig::ALLEGRO PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ALLEGRO_WINDOWS_PREFIX}/include"
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  INTERFACE_LINK_LIBRARIES
    "${ALLEGRO_WINDOWS_PREFIX}/lib/liballeg.a;kernel32;user32;gdi32;comdlg32;ole32;dinput;ddraw;dxguid;winmm;dsound"
  # Self-contained programs: only Windows' own DLLs are loaded.
  INTERFACE_LINK_OPTIONS "-static;-static-libgcc;-static-libstdc++")
