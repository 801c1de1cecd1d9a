# The area graph. Every area folder is the static library solmarch_<area> of
# the sources below it (a nested area such as effect/kit is its own library,
# left out of its parent's through EXCLUDE), or, with EXECUTABLE, a program;
# with SOLMARCH_SHARED_AREAS also the shared library solmarch_<area>_shared.
# An area's line declares its floor, the areas it really includes, not the
# chain of floors below it, and the areas it must never include:
#   DEPENDS          areas its headers include: linked publicly, as whoever
#                    includes those headers includes them too;
#   PRIVATE_DEPENDS  areas only its sources include: linked privately;
#   NEVER <areas> BECAUSE "<reason>"
#                    areas it must never include, with the one-line reason
#                    (several groups per line). A never covers the areas
#                    nested in the folder it names too, save one the line
#                    itself declares (the data tool never includes the battle,
#                    yet uses battle/stratum). It may name an area of a later
#                    line; it binds the area of its own line only, not the
#                    areas nested in it.
#   PART_OF <area>   a folder of a library area, laid out as an area of its
#                    own: its sources build into that area's library, which
#                    alone has edges, and the part takes its floor; the part's
#                    line carries only its nevers, so the folders of one large
#                    area keep their order (the battle's rules never include
#                    its world) where their shared types, such as the world
#                    object every folder reads, bind them into one library.
#                    A part's never that names its own area forbids the
#                    area's files outside its parts: the top of the folder.
# A used area must be declared on an earlier line and on the same or a lower
# floor, so the graph has no cycle and never runs up a floor; configure fails
# when a used area is one the line never includes, naming the line, the edge
# and the reason. The floors test reads the table solmarch_write_area_table
# writes from these lines, allows an include from one area into another only
# along a declared edge, and names a never it finds broken with its reason.

# Each area's headers compiled alone, with SOLMARCH_HEADER_CHECK.
include(${CMAKE_CURRENT_LIST_DIR}/headers.cmake)

set(SOLMARCH_AREA_TARGETS "")
set_property(GLOBAL PROPERTY SOLMARCH_AREAS "")

# "solmarch_add_area(<area> ...) at <file>:<line>" for the area's line in the
# calling CMake file, for messages.
function(_solmarch_area_line area out)
  file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  file(READ ${CMAKE_CURRENT_LIST_FILE} text)
  string(FIND "\n${text}" "\nsolmarch_add_area(${area} " at)
  if(at GREATER -1)
    # The newlines up to the one before the line, counting the one put in
    # front, are its number.
    math(EXPR length "${at} + 1")
    string(SUBSTRING "\n${text}" 0 ${length} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks line)
    string(APPEND where ":${line}")
  endif()
  set(${out} "solmarch_add_area(${area} ...) at ${where}" PARENT_SCOPE)
endfunction()

# A PART_OF line: the part is registered for the table with its area's floor
# and its own nevers; its sources stay in the area's library.
function(_solmarch_add_part area part_of nevers)
  get_property(declared GLOBAL PROPERTY SOLMARCH_AREAS)
  get_property(library GLOBAL PROPERTY SOLMARCH_AREA_LIBRARY_${part_of})
  get_property(parent_part_of GLOBAL PROPERTY SOLMARCH_AREA_PART_OF_${part_of})
  if(NOT part_of IN_LIST declared OR NOT library OR parent_part_of)
    message(FATAL_ERROR "solmarch_add_area(${area}): PART_OF ${part_of} names no library area declared on an earlier line")
  endif()
  string(FIND "${area}" "${part_of}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "solmarch_add_area(${area}): a part is a folder of its area, ${part_of}")
  endif()
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${area})
    message(FATAL_ERROR "solmarch_add_area(${area}): the part's folder does not exist")
  endif()
  get_property(floor GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${part_of})
  file(RELATIVE_PATH list_file ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL APPEND PROPERTY SOLMARCH_AREAS ${area})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${area} ${floor})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_FILE_${area} ${list_file})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_PART_OF_${area} ${part_of})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_NEVERS_${area} ${nevers})
endfunction()

function(solmarch_add_area area)
  # The NEVER <areas> BECAUSE "<reason>" groups come out first; the rest are
  # the plain keywords. A reason is kept in reason_<never area>.
  set(args "")
  set(nevers "")
  set(mode "")
  foreach(arg IN LISTS ARGN)
    if(mode STREQUAL "reason")
      if(arg STREQUAL "" OR arg MATCHES "\n")
        message(FATAL_ERROR "solmarch_add_area(${area}): BECAUSE takes a one-line reason")
      endif()
      foreach(never IN LISTS pending)
        if(never IN_LIST nevers)
          message(FATAL_ERROR "solmarch_add_area(${area}): NEVER ${never} is given twice")
        endif()
        list(APPEND nevers ${never})
        set(reason_${never} "${arg}")
      endforeach()
      set(mode "")
    elseif(mode STREQUAL "never")
      if(arg STREQUAL "BECAUSE" AND pending)
        set(mode "reason")
      elseif(arg MATCHES "^[A-Z_]+$")
        message(FATAL_ERROR "solmarch_add_area(${area}): each NEVER takes <areas> BECAUSE \"<reason>\"")
      else()
        list(APPEND pending ${arg})
      endif()
    elseif(arg STREQUAL "NEVER")
      set(mode "never")
      set(pending "")
    elseif(arg STREQUAL "BECAUSE")
      message(FATAL_ERROR "solmarch_add_area(${area}): each NEVER takes <areas> BECAUSE \"<reason>\"")
    else()
      list(APPEND args "${arg}")
    endif()
  endforeach()
  if(NOT mode STREQUAL "")
    message(FATAL_ERROR "solmarch_add_area(${area}): each NEVER takes <areas> BECAUSE \"<reason>\"")
  endif()

  cmake_parse_arguments(A "" "FLOOR;EXECUTABLE;PART_OF"
                        "DEPENDS;PRIVATE_DEPENDS;PRIVATE_LIBS;PUBLIC_LIBS;EXCLUDE" ${args})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "solmarch_add_area(${area}): unknown words ${A_UNPARSED_ARGUMENTS}")
  endif()
  get_property(declared GLOBAL PROPERTY SOLMARCH_AREAS)
  if(area IN_LIST declared)
    message(FATAL_ERROR "solmarch_add_area(${area}): the area is declared twice")
  endif()
  if(A_PART_OF)
    _solmarch_add_part(${area} "${A_PART_OF}" "${nevers}")
    foreach(never IN LISTS nevers)
      set_property(GLOBAL PROPERTY SOLMARCH_AREA_NEVER_${area}:${never} "${reason_${never}}")
    endforeach()
    if(A_FLOOR OR A_EXECUTABLE OR A_DEPENDS OR A_PRIVATE_DEPENDS OR A_PRIVATE_LIBS OR A_PUBLIC_LIBS OR A_EXCLUDE)
      message(FATAL_ERROR "solmarch_add_area(${area}): a PART_OF line takes only NEVER groups: "
                          "the floor, the edges and the libraries are its area's")
    endif()
    return()
  endif()
  if(A_FLOOR STREQUAL "")
    message(FATAL_ERROR "solmarch_add_area(${area}): no FLOOR")
  endif()
  foreach(dep IN LISTS A_DEPENDS A_PRIVATE_DEPENDS)
    if(dep IN_LIST nevers)
      _solmarch_area_line(${area} line)
      message(FATAL_ERROR "${line} declares the edge ${area} -> ${dep}, "
                          "but ${area} never includes ${dep}: ${reason_${dep}}")
    endif()
    get_property(dep_floor GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${dep})
    get_property(dep_library GLOBAL PROPERTY SOLMARCH_AREA_LIBRARY_${dep})
    get_property(dep_part_of GLOBAL PROPERTY SOLMARCH_AREA_PART_OF_${dep})
    if(dep_part_of)
      message(FATAL_ERROR "solmarch_add_area(${area}): ${dep} is a part of ${dep_part_of}: name ${dep_part_of}")
    endif()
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
  # With SOLMARCH_SHARED_AREAS each library area is also built as the shared
  # library solmarch_<area>_shared, from the same compiled objects, for the
  # programs that link the whole engine but run briefly (cmake/speed.cmake).
  set(variants "")
  if(A_EXECUTABLE)
    set(target ${A_EXECUTABLE})
    solmarch_unity_sources(${target} sources ${sources})
    add_executable(${target} ${sources})
    set(public PRIVATE)
    set(private PRIVATE)
    list(APPEND variants "${target}|")
  elseif(sources)
    set(target solmarch_${name})
    solmarch_unity_sources(${target} sources ${sources})
    set(public PUBLIC)
    set(private PRIVATE)
    if(SOLMARCH_SHARED_AREAS)
      add_library(${target}-objects OBJECT ${sources})
      add_library(${target} STATIC $<TARGET_OBJECTS:${target}-objects>)
      add_library(${target}_shared SHARED $<TARGET_OBJECTS:${target}-objects>)
      list(APPEND variants "${target}-objects|" "${target}_shared|_shared")
    else()
      add_library(${target} STATIC ${sources})
    endif()
    list(APPEND variants "${target}|")
  else()
    # An area whose headers only come before its sources.
    set(target solmarch_${name})
    add_library(${target} INTERFACE)
    set(public INTERFACE)
    set(private INTERFACE)
    list(APPEND variants "${target}|")
    if(SOLMARCH_SHARED_AREAS)
      add_library(${target}_shared INTERFACE)
      list(APPEND variants "${target}_shared|_shared")
    endif()
  endif()
  # Each variant links the same variant of the areas it uses.
  foreach(variant IN LISTS variants)
    string(REPLACE "|" ";" variant "${variant}")
    list(GET variant 0 built)
    list(LENGTH variant parts)
    set(suffix "")
    if(parts GREATER 1)
      list(GET variant 1 suffix)
    endif()
    target_link_libraries(${built} ${public} solmarch_flags)
    foreach(dep IN LISTS A_DEPENDS)
      string(REPLACE "/" "_" dep_name "${dep}")
      target_link_libraries(${built} ${public} solmarch_${dep_name}${suffix})
    endforeach()
    set(private_links "")
    foreach(dep IN LISTS A_PRIVATE_DEPENDS)
      string(REPLACE "/" "_" dep_name "${dep}")
      list(APPEND private_links solmarch_${dep_name}${suffix})
    endforeach()
    list(APPEND private_links ${A_PRIVATE_LIBS})
    if(private_links)
      target_link_libraries(${built} ${private} ${private_links})
    endif()
    if(A_PUBLIC_LIBS)
      target_link_libraries(${built} ${public} ${A_PUBLIC_LIBS})
    endif()
    # A static library hands its private dependencies on to whatever links
    # it; the shared one does the same, so a program links the same libraries
    # whichever variant it takes.
    if(built STREQUAL "${target}_shared" AND sources AND private_links)
      foreach(link IN LISTS private_links)
        target_link_libraries(${built} INTERFACE $<LINK_ONLY:${link}>)
      endforeach()
    endif()
  endforeach()

  # Each of its headers compiled alone, with SOLMARCH_HEADER_CHECK (cmake/headers.cmake).
  solmarch_header_check(${area} ${target} EXCLUDE ${A_EXCLUDE})

  file(RELATIVE_PATH list_file ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL APPEND PROPERTY SOLMARCH_AREAS ${area})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${area} ${A_FLOOR})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_FILE_${area} ${list_file})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_DEPENDS_${area} ${A_DEPENDS})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_PRIVATE_DEPENDS_${area} ${A_PRIVATE_DEPENDS})
  set_property(GLOBAL PROPERTY SOLMARCH_AREA_NEVERS_${area} ${nevers})
  foreach(never IN LISTS nevers)
    set_property(GLOBAL PROPERTY SOLMARCH_AREA_NEVER_${area}:${never} "${reason_${never}}")
  endforeach()
  if(NOT A_EXECUTABLE)
    set_property(GLOBAL PROPERTY SOLMARCH_AREA_LIBRARY_${area} ${target})
    set(SOLMARCH_AREA_TARGETS ${SOLMARCH_AREA_TARGETS} ${target} PARENT_SCOPE)
  endif()
endfunction()

# Writes the area table the floors test reads: one "area" line per area (its
# folder, floor and the CMake file of its line), one "uses" line per edge and
# one "never" line per never with its reason. Rewritten only when the graph
# changes.
function(solmarch_write_area_table file)
  get_property(areas GLOBAL PROPERTY SOLMARCH_AREAS)
  set(text "# The area graph, written at configure time from the solmarch_add_area lines: do not edit.\n")
  string(APPEND text "# area <folder> <floor> <file of its line>\n# uses <folder> <used folder> public|private\n")
  string(APPEND text "# never <folder> <folder it never includes> <reason>\n")
  string(APPEND text "# part <folder> <area whose library builds it>\n")
  foreach(area IN LISTS areas)
    get_property(floor GLOBAL PROPERTY SOLMARCH_AREA_FLOOR_${area})
    get_property(list_file GLOBAL PROPERTY SOLMARCH_AREA_FILE_${area})
    string(APPEND text "area ${area} ${floor} ${list_file}\n")
  endforeach()
  foreach(area IN LISTS areas)
    get_property(part_of GLOBAL PROPERTY SOLMARCH_AREA_PART_OF_${area})
    if(part_of)
      string(APPEND text "part ${area} ${part_of}\n")
    endif()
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
  foreach(area IN LISTS areas)
    get_property(nevers GLOBAL PROPERTY SOLMARCH_AREA_NEVERS_${area})
    foreach(never IN LISTS nevers)
      # A never may name an area of a later line, so only now can it be checked.
      if(NOT never IN_LIST areas)
        message(FATAL_ERROR "solmarch_add_area(${area}): NEVER ${never} names no area")
      endif()
      get_property(reason GLOBAL PROPERTY SOLMARCH_AREA_NEVER_${area}:${never})
      string(APPEND text "never ${area} ${never} ${reason}\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()
