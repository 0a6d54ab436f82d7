# mold links the large test programs several times faster than the default linker.
find_program(VORELL_MOLD mold)
if(VORELL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
