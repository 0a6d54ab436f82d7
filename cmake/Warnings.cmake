# Our own code builds without warnings; third-party headers are included as system headers.
function(vorell_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wno-missing-field-initializers)
  if(VORELL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  vorell_unity_batches(${target})
endfunction()

# Sources are found by folder so that adding a file needs no list edit. The developer harness
# lives in folders named Developer and is built only with VORELL_DEVELOPER_BUILD: a shipping
# build compiles none of it, so none of its code or texts can reach the program users run.
function(vorell_sources out folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    "${folder}/*.cpp" "${folder}/*.h")
  if(NOT VORELL_DEVELOPER_BUILD)
    list(FILTER found EXCLUDE REGEX "/Developer/")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
