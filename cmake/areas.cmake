# The area graph. Every area folder is the static library solmarch_<area> of
# the sources below it (a nested area such as script/api is its own library,
# left out of its parent's through EXCLUDE), or, with EXECUTABLE, a program.
# An area's line declares its floor and the areas it really includes, not the
# chain of floors below it:
#   DEPENDS          areas its headers include: linked publicly, as whoever
#                    includes those headers includes them too;
#   PRIVATE_DEPENDS  areas only its sources include: linked privately.
# A used area must be declared on an earlier line and on the same or a lower
# floor, so the graph has no cycle and never runs up a floor. The floors test
# reads the table solmarch_write_area_table writes from these lines and allows
# an include from one area into another only along a declared edge.
set(SOLMARCH_AREA_TARGETS "")
set_property(GLOBAL PROPERTY SOLMARCH_AREAS "")

function(solmarch_add_area area)
  cmake_parse_arguments(A "" "FLOOR;EXECUTABLE"
                        "DEPENDS;PRIVATE_DEPENDS;PRIVATE_LIBS;PUBLIC_LIBS;EXCLUDE" ${ARGN})
  if(A_FLOOR STREQUAL "")
    message(FATAL_ERROR "solmarch_add_area(${area}): no FLOOR")
  endif()
  get_property(declared GLOBAL PROPERTY SOLMARCH_AREAS)
  if(area IN_LIST declared)
    message(FATAL_ERROR "solmarch_add_area(${area}): the area is declared twice")
  endif()
  foreach(dep IN LISTS A_DEPENDS A_PRIVATE_DEPENDS)
    get_property(dep_floor GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${dep})
    get_property(dep_library GLOBAL PROPERTY SOLMARCH_AREA_LIBRARY_${dep})
    if(NOT dep IN_LIST declared OR NOT dep_library)
      message(FATAL_ERROR "solmarch_add_area(${area}): ${dep} is no library area declared on an earlier line")
    endif()
    if(dep_floor GREATER A_FLOOR)
      message(FATAL_ERROR "solmarch_add_area(${area}): ${dep} (floor ${dep_floor}) is above floor ${A_FLOOR}")
    endif()
  endforeach()

  string(REPLACE "/" "_" name "${area}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${area}/*.cpp ${CMAKE_SOURCE_DIR}/${area}/*.c)
  foreach(skip IN LISTS A_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${skip}")
  endforeach()
  if(A_EXECUTABLE)
    set(target ${A_EXECUTABLE})
    solmarch_unity_sources(${target} sources ${sources})
    add_executable(${target} ${sources})
    set(public PRIVATE)
    set(private PRIVATE)
  elseif(sources)
    set(target solmarch_${name})
    solmarch_unity_sources(${target} sources ${sources})
    add_library(${target} STATIC ${sources})
    set(public PUBLIC)
    set(private PRIVATE)
  else()
    # An area whose headers only come before its sources.
    set(target solmarch_${name})
    add_library(${target} INTERFACE)
    set(public INTERFACE)
    set(private INTERFACE)
  endif()
  target_link_libraries(${target} ${public} solmarch_flags)
  foreach(dep IN LISTS A_DEPENDS)
    string(REPLACE "/" "_" dep_name "${dep}")
    target_link_libraries(${target} ${public} solmarch_${dep_name})
  endforeach()
  foreach(dep IN LISTS A_PRIVATE_DEPENDS)
    string(REPLACE "/" "_" dep_name "${dep}")
    target_link_libraries(${target} ${private} solmarch_${dep_name})
  endforeach()
  if(A_PUBLIC_LIBS)
    target_link_libraries(${target} ${public} ${A_PUBLIC_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${target} ${private} ${A_PRIVATE_LIBS})
  endif()

  file(RELATIVE_PATH list_file ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL APPEND PROPERTY SOLMARCH_AREAS ${area})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${area} ${A_FLOOR})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_FILE_${area} ${list_file})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_DEPENDS_${area} ${A_DEPENDS})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_PRIVATE_DEPENDS_${area} ${A_PRIVATE_DEPENDS})
  if(NOT A_EXECUTABLE)
    set_property(GLOBAL PROPERTY SOLMARCH_AREA_LIBRARY_${area} ${target})
    set(SOLMARCH_AREA_TARGETS ${SOLMARCH_AREA_TARGETS} ${target} PARENT_SCOPE)
  endif()
endfunction()

# Writes the area table the floors test reads: one "area" line per area (its
# folder, floor and the CMake file of its line) and one "uses" line per edge.
# Rewritten only when the graph changes.
function(solmarch_write_area_table file)
  get_property(areas GLOBAL PROPERTY SOLMARCH_AREAS)
  set(text "# The area graph, written at configure time from the solmarch_add_area lines: do not edit.\n")
  string(APPEND text "# area <folder> <floor> <file of its line>\n# uses <folder> <used folder> public|private\n")
  foreach(area IN LISTS areas)
    get_property(floor GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${area})
    get_property(list_file GLOBAL PROPERTY SOLMARCH_AREA_FILE_${area})
    string(APPEND text "area ${area} ${floor} ${list_file}\n")
  endforeach()
  foreach(area IN LISTS areas)
    get_property(public GLOBAL PROPERTY SOLMARCH_AREA_DEPENDS_${area})
    get_property(private GLOBAL PROPERTY SOLMARCH_AREA_PRIVATE_DEPENDS_${area})
    foreach(dep IN LISTS public)
      string(APPEND text "uses ${area} ${dep} public\n")
    endforeach()
    foreach(dep IN LISTS private)
      string(APPEND text "uses ${area} ${dep} private\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()
