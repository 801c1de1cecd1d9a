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
# The network tests' loopback HTTPS server.
find_package(OpenSSL REQUIRED)
find_package(Iconv REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# Regular expressions from data and scripts: a matcher that backtracks on the
# heap under a budget, never on the stack (the wide texts are 32-bit).
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-32)

# tolua++ 5.1 ships a static library and a header, no pkg-config file.
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 PATHS /usr/lib REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
add_library(solmarch_tolua INTERFACE)
target_include_directories(solmarch_tolua INTERFACE ${TOLUA_INCLUDE_DIR})
target_link_libraries(solmarch_tolua INTERFACE ${TOLUA_LIBRARY} PkgConfig::LUA)

# Flags and the source root for every target of the project; third-party
# libraries are linked by the area that wraps them (see CMakeLists.txt).
add_library(solmarch_flags INTERFACE)
target_include_directories(solmarch_flags INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(solmarch_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
# The test build turns warnings into errors (scripts/configure-test.sh), so
# the builds stay free of them.
option(SOLMARCH_WERROR "Treat the project's compiler warnings as errors" OFF)
if(SOLMARCH_WERROR)
  target_compile_options(solmarch_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
