# Release builds drop the code nothing calls and keep their relocations
# compact: the program maps fewer pages and the loader has less to read at
# start. Sanitised and fuzz builds keep the compiler's defaults.
include (CheckLinkerFlag)

if (TQ9_SANITIZE STREQUAL "" AND NOT TQ9_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options (-ffunction-sections -fdata-sections)
    add_link_options (-Wl,--gc-sections -Wl,-O1)

    check_linker_flag (CXX "-Wl,-z,pack-relative-relocs" TQ9_LINKER_PACKS_RELOCATIONS)

    if (TQ9_LINKER_PACKS_RELOCATIONS)
        add_link_options (-Wl,-z,pack-relative-relocs)
    endif()
endif()
