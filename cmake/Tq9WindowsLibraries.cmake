# The libraries the Windows build links in place of the Linux system's:
# hidapi's Windows backend, and libpng and libjpeg, which Debian's framework
# uses in place of its own copies. scripts/windows-deps cross-builds them into
# TQ9_WINDOWS_DEPS; zlib comes with MinGW.
set (TQ9_WINDOWS_DEPS "${PROJECT_BINARY_DIR}/deps/prefix" CACHE PATH
     "The cross-built hidapi, libpng and libjpeg (scripts/windows-deps)")

foreach (library hidapi png16 jpeg)
    find_library (TQ9_${library}_LIBRARY NAMES ${library} PATHS "${TQ9_WINDOWS_DEPS}/lib"
                  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if (NOT TQ9_${library}_LIBRARY)
        message (FATAL_ERROR "lib${library}.a is not in ${TQ9_WINDOWS_DEPS}/lib: run scripts/windows-deps first")
    endif()
endforeach()
set (ZLIB_USE_STATIC_LIBS ON)
find_package (ZLIB REQUIRED)

add_library (tq9_hidapi INTERFACE IMPORTED)
target_include_directories (tq9_hidapi INTERFACE "${TQ9_WINDOWS_DEPS}/include")
target_link_libraries (tq9_hidapi INTERFACE "${TQ9_hidapi_LIBRARY}" setupapi)

add_library (tq9_image_libraries INTERFACE IMPORTED)
target_include_directories (tq9_image_libraries INTERFACE "${TQ9_WINDOWS_DEPS}/include")
target_link_libraries (tq9_image_libraries INTERFACE "${TQ9_png16_LIBRARY}" "${TQ9_jpeg_LIBRARY}" ZLIB::ZLIB)

# No MinGW runtime DLLs to ship, and one zlib: the program's own.
add_link_options (-static)
