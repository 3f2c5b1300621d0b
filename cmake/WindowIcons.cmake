# Writes OUT, a C file holding _NET_WM_ICON's cardinals for the window: for
# each of the PAMS (RGB_ALPHA, 8 bits a channel, as pngtopam -alphapam writes
# them), its width, its height and its pixels as 0xAARRGGBB, row by row.
# Run as: cmake -DOUT=file.c -DPAMS="a.pam;b.pam" -P WindowIcons.cmake
set(values "")
set(count 0)
foreach(pam ${PAMS})
  file(READ ${pam} header LIMIT 128)
  if(NOT header MATCHES "^P7\nWIDTH ([0-9]+)\nHEIGHT ([0-9]+)\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n")
    message(FATAL_ERROR "${pam}: not an 8-bit RGB_ALPHA PAM")
  endif()
  set(w ${CMAKE_MATCH_1})
  set(h ${CMAKE_MATCH_2})
  string(LENGTH "${CMAKE_MATCH_0}" offset)
  math(EXPR bytes "${w} * ${h} * 4")
  file(READ ${pam} hex OFFSET ${offset} LIMIT ${bytes} HEX)
  string(LENGTH "${hex}" got)
  math(EXPR want "${bytes} * 2")
  if(NOT got EQUAL want)
    message(FATAL_ERROR "${pam}: ${got} hex digits of pixels, ${want} expected")
  endif()
  # R G B A bytes become one 0xAARRGGBB cardinal.
  string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\1\\2\\3,\n" pixels "${hex}")
  string(APPEND values "${w}, ${h},\n${pixels}")
  math(EXPR count "${count} + 2 + ${w} * ${h}")
endforeach()
file(WRITE ${OUT} "/* Generated from the game's SVG at build time: _NET_WM_ICON's cardinals. */
const unsigned long net_wm_icon[] = {
${values}};
const unsigned long net_wm_icon_length = ${count};
")
