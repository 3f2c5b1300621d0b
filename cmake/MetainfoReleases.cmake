# Writes a game's AppStream metadata with its <releases>: one <release> per
# entry of debian/changelog, newest first, with the entry's version and date,
# so that the version stays written in the changelog alone.
# Run at build time:
#   cmake -DCHANGELOG=debian/changelog -DMETAINFO=data/GAME.metainfo.xml -DOUTPUT=... -P MetainfoReleases.cmake
cmake_minimum_required(VERSION 3.18)

set(MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# An entry opens with "SOURCE (VERSION) DISTRIBUTION; urgency=..." and closes
# with " -- NAME <ADDRESS>  Day, DD Mon YYYY HH:MM:SS +ZZZZ".
file(STRINGS "${CHANGELOG}" lines)
set(releases "")
set(version "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
    set(version "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(month_name ${CMAKE_MATCH_2})
    set(year ${CMAKE_MATCH_3})
    list(FIND MONTHS ${month_name} month)
    if(version STREQUAL "" OR month LESS 0)
      message(FATAL_ERROR "${CHANGELOG}: a closing line without its entry or with no date: ${line}")
    endif()
    math(EXPR month "${month} + 1")
    math(EXPR day "${day}")
    foreach(part day month)
      if(${part} LESS 10)
        string(PREPEND ${part} 0)
      endif()
    endforeach()
    string(APPEND releases "    <release version=\"${version}\" date=\"${year}-${month}-${day}\"/>\n")
    set(version "")
  endif()
endforeach()
if(releases STREQUAL "")
  message(FATAL_ERROR "${CHANGELOG}: no entry with a version and a date")
endif()

file(READ "${METAINFO}" metainfo)
if(metainfo MATCHES "<releases")
  message(FATAL_ERROR "${METAINFO}: has <releases> of its own; they come from ${CHANGELOG}")
endif()
string(REPLACE "</component>" "  <releases>\n${releases}  </releases>\n</component>" metainfo
       "${metainfo}")
file(WRITE "${OUTPUT}" "${metainfo}")
