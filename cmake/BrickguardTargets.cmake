# Warning flags and small helpers shared by every target of the project.

option(BRICKGUARD_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)

# Undefined behaviour stops the program in both instrumented builds.
set(BRICKGUARD_SANITIZER_FLAGS
  -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# Instrumented builds keep Mesa's GL libraries loaded to the end, so that the
# leak check sees what their globals still hold (KeepGLDriverLoaded.cpp).
if(BRICKGUARD_SANITIZE OR BRICKGUARD_FUZZ)
  find_file(BRICKGUARD_DRI_DRIVER swrast_dri.so
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib64 /usr/lib PATH_SUFFIXES dri NO_DEFAULT_PATH)
  add_library(brickguard_keep_gl_driver OBJECT ${CMAKE_CURRENT_LIST_DIR}/KeepGLDriverLoaded.cpp)
  if(BRICKGUARD_DRI_DRIVER)
    target_compile_definitions(brickguard_keep_gl_driver PRIVATE BRICKGUARD_DRI_DRIVER="${BRICKGUARD_DRI_DRIVER}")
  endif()
  target_link_libraries(brickguard_keep_gl_driver INTERFACE ${CMAKE_DL_LIBS})
endif()

function(brickguard_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wformat=2 -Wformat-security -Wno-format-nonliteral)
  if(BRICKGUARD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(BRICKGUARD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link ${BRICKGUARD_SANITIZER_FLAGS})
  elseif(BRICKGUARD_SANITIZE)
    target_compile_options(${target} PRIVATE ${BRICKGUARD_SANITIZER_FLAGS})
    # PUBLIC: a static library hands the runtime on to what links it.
    target_link_options(${target} PUBLIC ${BRICKGUARD_SANITIZER_FLAGS})
  endif()
  get_target_property(type ${target} TYPE)
  if((BRICKGUARD_SANITIZE OR BRICKGUARD_FUZZ) AND type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE brickguard_keep_gl_driver)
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
