# Builds the Windows programs from this same tree with MinGW-w64, and finds Wine
# to run them. Sets WINDOWS_PROGRAM_DIR, WINE_LOADER, WINE_SERVER and SETARCH
# when both are there, WINDOWS_SKIP_REASON when they are not or when the
# Windows build is switched off.

option(LINEVEC_WINDOWS "Build the Windows programs and test them under Wine" ON)
option(LINEVEC_REQUIRE_WINDOWS "Fail to configure unless the Windows build can be made and run" OFF)

set(WINDOWS_SKIP_REASON "")

if(NOT LINEVEC_WINDOWS)
    if(LINEVEC_REQUIRE_WINDOWS)
        message(FATAL_ERROR "LINEVEC_REQUIRE_WINDOWS is ON, but LINEVEC_WINDOWS=OFF leaves the Windows build out")
    endif()
    set(WINDOWS_SKIP_REASON "the Windows build is off (LINEVEC_WINDOWS=OFF)")
    message(STATUS "Windows build skipped: ${WINDOWS_SKIP_REASON}")
    return()
endif()

set(install_hint "apt-get install g++-mingw-w64-x86-64 wine64")

find_program(MINGW_CXX x86_64-w64-mingw32-g++)
find_program(WINE_LOADER wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE_SERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
# Wine needs a fixed address free at start-up, which address-space
# randomisation now and then takes first; setarch -R starts it without.
find_program(SETARCH setarch)

if(NOT MINGW_CXX)
    set(WINDOWS_SKIP_REASON "MinGW-w64 is missing (install it with: ${install_hint})")
elseif(NOT WINE_LOADER OR NOT WINE_SERVER)
    set(WINDOWS_SKIP_REASON "Wine is missing (install it with: ${install_hint})")
elseif(NOT SETARCH)
    set(WINDOWS_SKIP_REASON "setarch is missing (install it with: apt-get install util-linux)")
endif()

if(WINDOWS_SKIP_REASON)
    if(LINEVEC_REQUIRE_WINDOWS)
        message(FATAL_ERROR "${WINDOWS_SKIP_REASON}")
    endif()
    message(STATUS "Windows build skipped: ${WINDOWS_SKIP_REASON}")
    return()
endif()

include(ExternalProject)
set(WINDOWS_PROGRAM_DIR "${PROJECT_BINARY_DIR}/windows/bin")
ExternalProject_Add(windows
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${PROJECT_BINARY_DIR}/windows/build"
    INSTALL_DIR "${PROJECT_BINARY_DIR}/windows"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake"
        "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
        "-DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>"
        "-DLINEVEC_WARNING_FLAGS=${LINEVEC_WARNING_FLAGS}"
        "-DCMAKE_COMPILE_WARNING_AS_ERROR:BOOL=${CMAKE_COMPILE_WARNING_AS_ERROR}"
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS
        "${WINDOWS_PROGRAM_DIR}/linejoin.exe"
        "${WINDOWS_PROGRAM_DIR}/lineshow.exe"
        "${WINDOWS_PROGRAM_DIR}/vecsum.exe")
