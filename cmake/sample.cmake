# Packs every file under sample/ into game00.pak beside the executable with
# the data tool, so the game reads the sample data the way it reads shipped
# data. Adding, changing or removing a sample file repacks.
file(GLOB_RECURSE SOLMARCH_SAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sample/*)
set(SOLMARCH_SAMPLE_PAK ${CMAKE_BINARY_DIR}/game00.pak)
add_custom_command(
  OUTPUT ${SOLMARCH_SAMPLE_PAK}
  COMMAND solmarch-tool pak-create ${CMAKE_SOURCE_DIR}/sample ${SOLMARCH_SAMPLE_PAK}
  DEPENDS ${SOLMARCH_SAMPLE_FILES} solmarch-tool
  COMMENT "Packing sample/ into game00.pak"
  VERBATIM)
add_custom_target(solmarch_sample_pak DEPENDS ${SOLMARCH_SAMPLE_PAK})
add_dependencies(solmarch solmarch_sample_pak)
