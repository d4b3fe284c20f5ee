# velmora_stamp_version(<target> [VERSION a.b.c.d])
#
# Stamps an executable or shared library with its file version: an ELF note
# (owner "Velmora", type 1, four 16-bit numbers major, minor, release, build)
# in a section of its own, read back by the file-version reader of platform/os.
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
    target_sources(${target} PRIVATE ${file})
    set_property(TARGET ${target} PROPERTY VELMORA_FILE_VERSION "${v0}.${v1}.${v2}.${v3}")
endfunction()
