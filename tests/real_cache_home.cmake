# The home folder's cache of analyses, as found by the programs outside the
# tests ($XDG_CACHE_HOME/kavelmund, or ~/.cache/kavelmund): MODE=record
# writes the name, size, time and digest of each of its files into STATE;
# MODE=compare fails when they are no longer what was recorded.
if(DEFINED ENV{XDG_CACHE_HOME} AND "$ENV{XDG_CACHE_HOME}" MATCHES "^/")
  set(folder "$ENV{XDG_CACHE_HOME}/kavelmund")
else()
  set(folder "$ENV{HOME}/.cache/kavelmund")
endif()

set(state "${folder}\n")
if(EXISTS "${folder}")
  file(GLOB_RECURSE files LIST_DIRECTORIES true "${folder}/*")
  list(SORT files)
  foreach(f IN LISTS files)
    if(IS_DIRECTORY "${f}")
      string(APPEND state "${f}/\n")
    else()
      file(SIZE "${f}" size)
      file(TIMESTAMP "${f}" when "%Y-%m-%dT%H:%M:%S" UTC)
      file(MD5 "${f}" digest)
      string(APPEND state "${f} ${size} ${when} ${digest}\n")
    endif()
  endforeach()
else()
  string(APPEND state "(none)\n")
endif()

if(MODE STREQUAL "record")
  file(WRITE "${STATE}" "${state}")
elseif(MODE STREQUAL "compare")
  file(READ "${STATE}" recorded)
  if(NOT recorded STREQUAL state)
    message(FATAL_ERROR "The tests changed the home folder's cache of analyses.\n"
                        "Before:\n${recorded}After:\n${state}")
  endif()
else()
  message(FATAL_ERROR "MODE=record or MODE=compare")
endif()
