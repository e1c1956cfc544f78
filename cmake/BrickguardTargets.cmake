# Warning flags and small helpers shared by every target of the project.

function(brickguard_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wformat=2 -Wformat-security -Wno-format-nonliteral)
  if(BRICKGUARD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(BRICKGUARD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

# brickguard_library(NAME DIR... ) : a static library of every source below the given folders.
function(brickguard_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.hpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
