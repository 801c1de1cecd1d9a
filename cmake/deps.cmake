# External libraries, all from Debian's packages (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(tinyxml2 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(CURL REQUIRED)
find_package(Iconv REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# tolua++ 5.1 ships a static library and a header, no pkg-config file.
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 PATHS /usr/lib REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
add_library(solmarch_tolua INTERFACE)
target_include_directories(solmarch_tolua INTERFACE ${TOLUA_INCLUDE_DIR})
target_link_libraries(solmarch_tolua INTERFACE ${TOLUA_LIBRARY} PkgConfig::LUA)

# One interface target carries every dependency, so an area library or a test
# never has to know which library another area happens to use.
add_library(solmarch_deps INTERFACE)
target_include_directories(solmarch_deps INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(solmarch_deps INTERFACE
  SDL2::SDL2 PkgConfig::EPOXY tinyxml2::tinyxml2 ZLIB::ZLIB PNG::PNG JPEG::JPEG
  Freetype::Freetype Fontconfig::Fontconfig CURL::libcurl Iconv::Iconv
  PkgConfig::MPG123 PkgConfig::VORBISFILE PkgConfig::STB PkgConfig::IMGUI
  solmarch_tolua Threads::Threads ${CMAKE_DL_LIBS})
target_compile_options(solmarch_deps INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
