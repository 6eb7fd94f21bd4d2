# 64-bit Windows with Debian's MinGW-w64. The posix thread model, because the
# win32 one has no std::thread or std::mutex.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (TQ9_MINGW_TRIPLET x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${TQ9_MINGW_TRIPLET}-gcc-posix)
set (CMAKE_CXX_COMPILER ${TQ9_MINGW_TRIPLET}-g++-posix)
set (CMAKE_RC_COMPILER ${TQ9_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot and the cross-built
# dependencies only; programs (juceaide, makensis) and the framework's CMake
# package come from the host.
set (CMAKE_FIND_ROOT_PATH /usr/${TQ9_MINGW_TRIPLET})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian installs the framework's package in the host's multiarch folder,
# where a Windows build does not look.
if (NOT JUCE_DIR)
    file (GLOB tq9_host_juce LIST_DIRECTORIES true /usr/lib/*/cmake/JUCE-*)
    if (tq9_host_juce)
        list (GET tq9_host_juce 0 JUCE_DIR)
        set (JUCE_DIR "${JUCE_DIR}" CACHE PATH "The framework's CMake package")
    endif()
endif()
