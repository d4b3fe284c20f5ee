# What every program and library we ship gets, for ELF and PE targets alike:
# its file version, and for the card modules the link rules of a library that
# is loaded into other programs' processes.

# PE targets take their version as a resource, which needs the resource compiler.
if(WIN32)
    enable_language(RC)
endif()

# velmora_stamp_version(<target> [VERSION a.b.c.d])
#
# Stamps an executable or shared library with its file version, read back by
# the file-version reader of platform/os. PE: a VERSIONINFO resource (fixed
# file info and the usual string table). ELF: a note (owner "Velmora", type 1,
# four 16-bit numbers major, minor, release, build) in a section of its own.
# Without VERSION the project version is used.
function(velmora_stamp_version target)
    cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
    if(NOT ARG_VERSION)
        set(ARG_VERSION ${PROJECT_VERSION})
    endif()
    string(REPLACE "." ";" parts "${ARG_VERSION}")
    list(LENGTH parts count)
    while(count LESS 4)
        list(APPEND parts 0)
        math(EXPR count "${count} + 1")
    endwhile()
    list(GET parts 0 v0)
    list(GET parts 1 v1)
    list(GET parts 2 v2)
    list(GET parts 3 v3)
    foreach(v IN ITEMS ${v0} ${v1} ${v2} ${v3})
        if(NOT v MATCHES "^[0-9]+$" OR v GREATER 65535)
            message(FATAL_ERROR "velmora_stamp_version(${target}): bad version ${ARG_VERSION}")
        endif()
    endforeach()
    set(version "${v0}.${v1}.${v2}.${v3}")
    if(WIN32)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            set(file_type "0x1L") # VFT_APP
        else()
            set(file_type "0x2L") # VFT_DLL
        endif()
        set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        # Generated at build-system time, so the file name follows the target's output name.
        file(GENERATE OUTPUT ${file} CONTENT "\
// Generated: the file version of ${target}.
#include <winver.h>
VS_VERSION_INFO VERSIONINFO
FILEVERSION ${v0},${v1},${v2},${v3}
PRODUCTVERSION ${v0},${v1},${v2},${v3}
FILEFLAGSMASK 0x3fL
FILEFLAGS 0x0L
FILEOS 0x40004L
FILETYPE ${file_type}
FILESUBTYPE 0x0L
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"040404b0\"
        BEGIN
            VALUE \"FileDescription\", \"$<TARGET_FILE_BASE_NAME:${target}>\"
            VALUE \"FileVersion\", \"${version}\"
            VALUE \"InternalName\", \"$<TARGET_FILE_BASE_NAME:${target}>\"
            VALUE \"OriginalFilename\", \"$<TARGET_FILE_NAME:${target}>\"
            VALUE \"ProductName\", \"Velmora\"
            VALUE \"ProductVersion\", \"${version}\"
        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x404, 1200
    END
END
")
    else()
        set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
        file(WRITE ${file}.in "\
/* Generated: the file version of ${target}, read back from the ELF note. */
struct velmora_version_note
{
    unsigned int namesz, descsz, type;
    char name[8];
    unsigned short version[4];
};
__attribute__((section(\".note.velmora.version\"), used, aligned(4)))
static const struct velmora_version_note velmora_version_note = {8, 8, 1, \"Velmora\", {${v0}, ${v1}, ${v2}, ${v3}}};
")
        configure_file(${file}.in ${file} COPYONLY)
    endif()
    target_sources(${target} PRIVATE ${file})
    set_property(TARGET ${target} PROPERTY VELMORA_FILE_VERSION "${version}")
endfunction()

# velmora_loadable_module(<target> <file name> <version>)
#
# A shared library that other programs load by its workstation file name:
# no prefix or suffix added, only the entry points marked VELMORA_EXPORT
# leave it (the static layers linked in stay inside), no undefined symbols,
# and its file version stamped.
function(velmora_loadable_module target file version)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME "${file}" NO_SONAME ON)
    if(MSVC)
        # The host process brings its own run-time (or none of ours): ours goes inside.
        set_target_properties(${target} PROPERTIES MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    else()
        target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    endif()
    if(WIN32)
        target_compile_definitions(${target} PRIVATE "VELMORA_EXPORT=__declspec(dllexport)")
        # As above for MinGW: the C++ and thread run-times go inside, so the
        # module needs only system DLLs.
        if(NOT MSVC)
            target_link_options(${target} PRIVATE -static)
        endif()
    else()
        set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
        target_compile_definitions(${target} PRIVATE "VELMORA_EXPORT=__attribute__((visibility(\"default\")))")
        # No GNU unique symbols: they would pin the library in memory after its
        # last user unloads it, and a fresh load must see the file on disk again.
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
    velmora_stamp_version(${target} VERSION ${version})
endfunction()
