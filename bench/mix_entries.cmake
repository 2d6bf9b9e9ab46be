# Writes the entry list of the instruction mix: the addresses of the global symbols of its
# ELF file (the linker's own, which start with an underscore, left out), one per line in
# the form --dump-misses writes.
#   cmake -DELF=m68k_mix.elf -DOUT=entries.txt -P mix_entries.cmake
execute_process(COMMAND m68k-linux-gnu-nm -g --defined-only ${ELF}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "m68k-linux-gnu-nm failed on ${ELF}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [Tt] [A-Za-z][A-Za-z0-9_]*" rows "${symbols}")
set(entries "")
foreach(row ${rows})
  string(REGEX REPLACE "^[0-9a-f]*([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]) .*" "\\1" address "${row}")
  string(TOUPPER ${address} address)
  list(APPEND entries ${address})
endforeach()
list(SORT entries)
list(REMOVE_DUPLICATES entries)
list(JOIN entries "\n" text)
file(WRITE ${OUT} "${text}\n")
