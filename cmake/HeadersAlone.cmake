# Batches and precompiled headers let a header lean on whatever came before it: a neighbour's
# includes in the batch, or the order of includes in the file that includes it. With
# VORELL_CHECK_HEADERS (the test command sets it) every header of a library is compiled alone,
# each as a file of its own that includes nothing else, over the same precompiled headers the
# shipped build uses, so a header that misses an include fails the build.
option(VORELL_CHECK_HEADERS "Compile every header of the libraries alone" OFF)

function(vorell_headers_alone target precompiled)
  if(NOT VORELL_CHECK_HEADERS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(units "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(absolute "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${absolute}")
    if(relative MATCHES "^\\.\\." OR relative STREQUAL precompiled)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${relative}" name)
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_headers/${name}.cpp")
    file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"${relative}\"\n" @ONLY)
    list(APPEND units "${unit}")
  endforeach()
  add_library(${target}Headers OBJECT ${units})
  # Each file is too small for the compiler cache to pay: looking one up costs more than the compile.
  set_target_properties(${target}Headers PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF CXX_COMPILER_LAUNCHER "")
  # What the library shows to its users, and its own warnings and definitions.
  target_link_libraries(${target}Headers PRIVATE ${target})
  target_compile_options(${target}Headers PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  target_compile_definitions(${target}Headers PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  vorell_precompiled_headers(${target}Headers ${precompiled})
endfunction()
