# Compiler warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(VELMORA_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 with optimisation reports `"text" + std::string` as a memcpy of overlapping memory
# (-Wrestrict inside libstdc++'s inlined string insert, a false positive fixed in GCC 13). It fires
# in any file that uses the pattern, gtest included, so it is off for that compiler's optimised
# builds only; debug builds and newer compilers keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()

if(VELMORA_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${VELMORA_SANITIZE}")
  foreach(s ${_sanitizers})
    add_compile_options(-fsanitize=${s})
    add_link_options(-fsanitize=${s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fno-sanitize-recover=all)
  # Plug-ins are shared objects loaded by the sanitized program; they resolve the runtime from it.
  if("${VELMORA_SANITIZE}" MATCHES "thread")
    add_compile_definitions(VELMORA_TSAN=1)
  endif()
endif()
