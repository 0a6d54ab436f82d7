# With VORELL_PRECOMPILED_HEADERS (on unless turned off, in the shipped and the tested build alike)
# a target's most common headers are parsed once for the target instead of once per batch of files.
function(vorell_precompiled_headers target header)
  if(NOT VORELL_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/${header})
  # Without its time stamp the precompiled header can come from the compiler cache.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()
