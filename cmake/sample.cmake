# Packs the sample game into game00.pak beside the executable with the data
# tool, so the game reads the sample data the way it reads shipped data. The
# tables are kept as JSON sources in sample/tables/: each one with a schema in
# sample/tables/schema/ becomes an FLD record table, every other one a
# document; both land in the archive's "data" folder. The scripts are written
# in UTF-8 and staged in the program's code page, as the engine reads them
# (scripts/sample_lua.py). Adding, changing or removing a sample file
# rebuilds and repacks. The effect pictures and sounds are made by the data
# tool into the stage, not kept in the source tree, and so are the unit
# figures' sprite files, by scripts/make_sample_sprites.py, the companion's
# articulated figure and its face, by scripts/make_sample_articulated.py, the
# cursor table (a record file without a table header), by
# scripts/make_sample_cursor.py, and what the opening story shows and plays
# (its window frame, background, face, voices, name table and its script), by
# scripts/make_sample_story.py, the story's stage behind its windows (two
# backgrounds, a lantern, the rule picture of their cross-fade and a firefly
# sprite), by scripts/make_sample_scenes.py, the camp menus' sounds, by
# scripts/make_sample_camp.py, and the save and load screens' pictures, by
# scripts/make_sample_system.py, and the title screen's pictures, item and
# track files, its gallery tables and the staff roll, by
# scripts/make_sample_title.py, and the Live2D model "sora" and Velinda's
# Live2D stand "s_velinda01" (settings, motions, an expression, a pose,
# physics and a texture; not drawn) in the models' folder, by
# scripts/make_sample_live2d.py. The documents of sample/doc/ (the safety
# notice's text, the support mail's) are not packed: the program reads them
# from the doc folder beside the executable, before any archive is open, so
# scripts/make_sample_docs.py writes them there in the program's code page.
file(GLOB_RECURSE SOLMARCH_SAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sample/*)
file(GLOB SOLMARCH_SAMPLE_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sample/tables/*.json)
set(SOLMARCH_SAMPLE_STAGE ${CMAKE_BINARY_DIR}/sample_stage)
set(SOLMARCH_SAMPLE_PAK ${CMAKE_BINARY_DIR}/game00.pak)
# The interpreter itself, as it names itself. Debian's /usr/bin/python3 (the
# package python3, which scripts/setup.sh installs) comes first: a version
# manager's own build of the interpreter may be slower (pyenv's took up to
# half as long again over the sample's scripts), and the python3 on the path
# may be its shim, which runs scripts of its own at every call, about a second
# of processor time each. Without it, the python3 on the path. The one chosen
# is asked once which interpreter it runs and whether that is a Python 3
# (CMake's own search asks the interpreter half a dozen questions, a second
# of every configure); the sample's steps and the tests' checks call the
# interpreter by that name. -DPython3_EXECUTABLE=<path> names another
# interpreter.
if(NOT SOLMARCH_PYTHON)
  if(Python3_EXECUTABLE)
    set(candidates ${Python3_EXECUTABLE})
  else()
    find_program(SOLMARCH_PYTHON_ON_PATH python3)
    set(candidates /usr/bin/python3 ${SOLMARCH_PYTHON_ON_PATH})
  endif()
  set(itself "")
  foreach(asked IN LISTS candidates)
    if(asked)
      execute_process(COMMAND ${asked} -c "import sys; print(sys.executable if sys.version_info[0] == 3 else '')"
                      OUTPUT_VARIABLE itself OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(itself AND EXISTS "${itself}")
      break()
    endif()
    set(itself "")
  endforeach()
  if(NOT itself)
    message(FATAL_ERROR "The sample is made by Python 3 scripts, and no Python 3 answered "
                        "(/usr/bin/python3 or python3 on the path, or the one -DPython3_EXECUTABLE names)")
  endif()
  set(SOLMARCH_PYTHON ${itself} CACHE FILEPATH "The Python 3 interpreter the build runs")
endif()
set(SOLMARCH_SAMPLE_SCRIPTS ${CMAKE_SOURCE_DIR}/scripts/make_sample_sprites.py ${CMAKE_SOURCE_DIR}/scripts/sample_png.py
    ${CMAKE_SOURCE_DIR}/scripts/make_sample_cursor.py ${CMAKE_SOURCE_DIR}/scripts/make_sample_story.py
    ${CMAKE_SOURCE_DIR}/scripts/make_sample_articulated.py ${CMAKE_SOURCE_DIR}/scripts/make_sample_camp.py
    ${CMAKE_SOURCE_DIR}/scripts/make_sample_docs.py ${CMAKE_SOURCE_DIR}/scripts/make_sample_scenes.py
    ${CMAKE_SOURCE_DIR}/scripts/make_sample_system.py ${CMAKE_SOURCE_DIR}/scripts/make_sample_title.py
    ${CMAKE_SOURCE_DIR}/scripts/make_sample_live2d.py ${CMAKE_SOURCE_DIR}/scripts/sample_lua.py)

# The stage is made in steps that ninja runs side by side, each leaving a
# stamp in sample_steps/: the copy of the sample first (every other step
# depends on it, so a changed sample file or script makes the whole stage
# anew), then the data tool's pictures, sounds and meshes, each script and
# each table, and last the pack. The scripts need no build, so they run while
# the programs compile: they belong to a target of their own that waits for
# no program (a custom command waits for every target its own target depends
# on, and the pack's waits for the data tool).
set(SOLMARCH_SAMPLE_STEPS ${CMAKE_BINARY_DIR}/sample_steps)
set(copied ${SOLMARCH_SAMPLE_STEPS}/copied.stamp)
add_custom_command(
  OUTPUT ${copied}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SOLMARCH_SAMPLE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/sample ${SOLMARCH_SAMPLE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SOLMARCH_SAMPLE_STAGE}/tables ${SOLMARCH_SAMPLE_STAGE}/doc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SOLMARCH_SAMPLE_STAGE}/data
  COMMAND ${CMAKE_COMMAND} -E touch ${copied}
  DEPENDS ${SOLMARCH_SAMPLE_FILES} ${SOLMARCH_SAMPLE_SCRIPTS}
  COMMENT "Copying the sample game into its stage"
  VERBATIM)
set(SOLMARCH_SAMPLE_STAMPS "")
set(SOLMARCH_SAMPLE_SCRIPT_STAMPS "")
# One step: the stamp <name>.stamp after COMMAND ... ran; DEPENDS as given,
# besides the copy. SCRIPT marks a step that runs no program of the build.
function(solmarch_sample_step name)
  cmake_parse_arguments(S "SCRIPT" "" "COMMAND;DEPENDS" ${ARGN})
  set(stamp ${SOLMARCH_SAMPLE_STEPS}/${name}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${S_COMMAND}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${copied} ${S_DEPENDS}
    COMMENT "Sample: ${name}"
    VERBATIM)
  set(SOLMARCH_SAMPLE_STAMPS ${SOLMARCH_SAMPLE_STAMPS} ${stamp} PARENT_SCOPE)
  if(S_SCRIPT)
    set(SOLMARCH_SAMPLE_SCRIPT_STAMPS ${SOLMARCH_SAMPLE_SCRIPT_STAMPS} ${stamp} PARENT_SCOPE)
  endif()
endfunction()

solmarch_sample_step(effect_assets COMMAND solmarch-tool gen-effect-assets ${SOLMARCH_SAMPLE_STAGE}/bmp/effect
                     DEPENDS solmarch-tool)
solmarch_sample_step(effect_sounds COMMAND solmarch-tool gen-effect-sounds ${SOLMARCH_SAMPLE_STAGE}/sound
                     DEPENDS solmarch-tool)
solmarch_sample_step(effect_meshes COMMAND solmarch-tool gen-effect-meshes ${SOLMARCH_SAMPLE_STAGE}/mesh/obj
                     DEPENDS solmarch-tool)
set(png_helper ${CMAKE_SOURCE_DIR}/scripts/sample_png.py)
foreach(script sprites articulated story camp system title)
  set(where ${SOLMARCH_SAMPLE_STAGE})
  if(script STREQUAL "sprites")
    set(where ${SOLMARCH_SAMPLE_STAGE}/sprite)
  endif()
  set(after "")
  if(script STREQUAL "camp")
    # Both write bmp/frame4.png, and the camp's scroll bar is the one packed.
    set(after ${SOLMARCH_SAMPLE_STEPS}/story.stamp)
  endif()
  solmarch_sample_step(${script} SCRIPT
                       COMMAND ${SOLMARCH_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_sample_${script}.py ${where}
                       DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_sample_${script}.py ${png_helper} ${after})
endforeach()
# The story's stage is drawn in four parts side by side: each of its three
# backgrounds alone took as long as the rest of its pictures, and drawn in
# one step they were the last of the scripts by seconds.
foreach(part dusk cave map figures)
  solmarch_sample_step(scenes_${part} SCRIPT
                       COMMAND ${SOLMARCH_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_sample_scenes.py
                               ${SOLMARCH_SAMPLE_STAGE} ${part}
                       DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_sample_scenes.py ${png_helper}
                               ${CMAKE_SOURCE_DIR}/scripts/make_sample_sprites.py
                               ${CMAKE_SOURCE_DIR}/scripts/make_sample_title.py)
endforeach()
# The scripts are written in UTF-8 and packed in the program's code page, as
# the engine reads them (scripts/sample_lua.py; the story's is converted by
# its own step with the rest of the story).
file(GLOB SOLMARCH_SAMPLE_LUA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sample/script/*.scb)
set(script_pairs "")
foreach(source IN LISTS SOLMARCH_SAMPLE_LUA)
  get_filename_component(name ${source} NAME)
  list(APPEND script_pairs ${source} ${SOLMARCH_SAMPLE_STAGE}/script/${name})
endforeach()
solmarch_sample_step(scripts SCRIPT
                     COMMAND ${SOLMARCH_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/sample_lua.py ${script_pairs}
                     DEPENDS ${CMAKE_SOURCE_DIR}/scripts/sample_lua.py ${SOLMARCH_SAMPLE_LUA})
solmarch_sample_step(cursor SCRIPT
                     COMMAND ${SOLMARCH_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_sample_cursor.py
                             ${SOLMARCH_SAMPLE_STAGE}/data/mainCursor.dat
                     DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_sample_cursor.py ${png_helper})
solmarch_sample_step(live2d SCRIPT
                     COMMAND ${SOLMARCH_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_sample_live2d.py
                             ${SOLMARCH_SAMPLE_STAGE}/model
                     DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_sample_live2d.py ${png_helper})
foreach(source IN LISTS SOLMARCH_SAMPLE_TABLES)
  get_filename_component(name ${source} NAME_WE)
  set(schema ${CMAKE_SOURCE_DIR}/sample/tables/schema/${name}.json)
  set(out ${SOLMARCH_SAMPLE_STAGE}/data/${name}.dat)
  if(EXISTS ${schema})
    solmarch_sample_step(table_${name} COMMAND solmarch-tool fld-build ${schema} ${source} ${out}
                         DEPENDS solmarch-tool ${schema} ${source})
  else()
    solmarch_sample_step(table_${name} COMMAND solmarch-tool odl-build ${source} ${out}
                         DEPENDS solmarch-tool ${source})
  endif()
endforeach()
# Before the pack, the tables as a whole: a key that names one row given
# twice, and an id that names a row another table lacks (a shop's item, a
# master's skill), refuse the build with the row and its line.
file(GLOB SOLMARCH_SAMPLE_SCHEMAS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sample/tables/schema/*.json)
solmarch_sample_step(table_check COMMAND solmarch-tool fld-check ${CMAKE_SOURCE_DIR}/sample/tables
                     DEPENDS solmarch-tool ${SOLMARCH_SAMPLE_TABLES} ${SOLMARCH_SAMPLE_SCHEMAS})
# The documents go beside the executable, not into the stage.
solmarch_sample_step(docs SCRIPT
                     COMMAND ${SOLMARCH_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_sample_docs.py
                             ${CMAKE_SOURCE_DIR}/sample/doc ${CMAKE_BINARY_DIR}/doc
                     DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_sample_docs.py)

add_custom_command(
  OUTPUT ${SOLMARCH_SAMPLE_PAK}
  COMMAND solmarch-tool pak-create ${SOLMARCH_SAMPLE_STAGE} ${SOLMARCH_SAMPLE_PAK}
  DEPENDS ${SOLMARCH_SAMPLE_STAMPS} solmarch-tool
  COMMENT "Packing the sample game into game00.pak"
  VERBATIM)
add_custom_target(solmarch_sample_scripts DEPENDS ${copied} ${SOLMARCH_SAMPLE_SCRIPT_STAMPS})
add_custom_target(solmarch_sample_pak DEPENDS ${SOLMARCH_SAMPLE_PAK})
add_dependencies(solmarch_sample_pak solmarch_sample_scripts)
add_dependencies(solmarch solmarch_sample_pak)
