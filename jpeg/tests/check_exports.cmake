# Fails unless the dynamic symbol table of LIBRARY defines exactly the
# symbols in EXPECTED (run with cmake -P). Symbols that AddressSanitizer's
# instrumentation adds for its own bookkeeping are not exports.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${table}")
set(found "")
foreach(n IN LISTS names)
  string(STRIP "${n}" n)
  if(NOT n MATCHES "^__odr_asan")
    list(APPEND found "${n}")
  endif()
endforeach()
list(SORT found)
set(want ${EXPECTED})
list(SORT want)
if(NOT found STREQUAL want)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${want}")
endif()
