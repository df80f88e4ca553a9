# Writes the linker's dynamic list for the program: every name in the dynamic
# symbol table of one of its run-time modules, whether the module defines it
# or not (a module binds to the program's copy of an inline function or a
# class's type information too). Names with a version belong to a system
# library. Run as `cmake -DNM=nm -DOUT=file -DMODULES=a.so;b.so -P ModuleImports.cmake`;
# the file is rewritten only when the names change, so that the program is
# linked again only then.
set(names "")
foreach(module IN LISTS MODULES)
  execute_process(COMMAND ${NM} -D --format=posix ${module} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} cannot read ${module}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[^ @]+ " name "${line}")
    if(name)
      string(STRIP "${name}" name)
      list(APPEND names "${name}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  ${name};\n")
endforeach()
string(APPEND text "};\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
