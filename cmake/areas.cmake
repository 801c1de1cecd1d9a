# An area folder becomes the static library solmarch_<area> of every .cpp below
# it (app/main.cpp is the executable's own entry and stays out).
set(SOLMARCH_AREA_TARGETS "")

function(solmarch_add_area area)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${area}/*.cpp ${CMAKE_SOURCE_DIR}/${area}/*.c)
  list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/app/main.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(solmarch_${area} STATIC ${sources})
  target_link_libraries(solmarch_${area} PUBLIC solmarch_deps)
  set(SOLMARCH_AREA_TARGETS ${SOLMARCH_AREA_TARGETS} solmarch_${area} PARENT_SCOPE)
endfunction()

function(solmarch_engine_link_group out)
  string(REPLACE ";" "," joined "${SOLMARCH_AREA_TARGETS}")
  set(${out} "$<LINK_GROUP:RESCAN,${joined}>" PARENT_SCOPE)
  set(SOLMARCH_AREA_TARGETS ${SOLMARCH_AREA_TARGETS} PARENT_SCOPE)
endfunction()
