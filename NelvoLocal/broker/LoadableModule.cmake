include_guard(GLOBAL)
# nelvo_add_loadable_module(NAME HOST <library> SOURCES ... [LINKS ...] [WHOLE ...]
#                           [VERSION_SCRIPT <file>])
# A module the companion loads with loadInstalledModule when it first needs it: beside the programs
# in a build tree, with the helper programs when installed. It takes the companion's own code from
# the program that loads it, so every program linking HOST exports exactly the symbols the module
# imports (read from the built module), and carries the whole of the WHOLE libraries, also what
# only the module calls. A VERSION_SCRIPT keeps the module's own symbols to itself.
function(nelvo_add_loadable_module name)
    cmake_parse_arguments(ARG "" "HOST;VERSION_SCRIPT" "SOURCES;LINKS;WHOLE" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    if(ARG_VERSION_SCRIPT)
        target_link_options(${name} PRIVATE LINKER:--version-script=${ARG_VERSION_SCRIPT})
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_VERSION_SCRIPT})
    endif()
    install(TARGETS ${name} LIBRARY DESTINATION ${NELVO_LIBEXEC_DIR})

    set(imports ${CMAKE_CURRENT_BINARY_DIR}/${name}.imports)
    set(script ${PROJECT_SOURCE_DIR}/NelvoLocal/broker/module-imports.cmake)
    add_custom_command(OUTPUT ${imports}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${name}>
            -DOUTPUT=${imports} -P ${script}
        DEPENDS ${name} ${script}
        COMMENT "Listing what ${name} takes from the program")
    add_custom_target(${name}_imports DEPENDS ${imports})
    add_dependencies(${ARG_HOST} ${name}_imports)
    set(whole)
    foreach(library IN LISTS ARG_WHOLE)
        list(APPEND whole $<TARGET_FILE:${library}>)
    endforeach()
    list(JOIN whole " " whole)
    # SHELL: keeps CMake from merging one module's whole-archive group with another's.
    target_link_options(${ARG_HOST} INTERFACE LINKER:--dynamic-list=${imports}
        "SHELL:-Wl,--whole-archive ${whole} -Wl,--no-whole-archive")
    set_property(TARGET ${ARG_HOST} APPEND PROPERTY INTERFACE_LINK_DEPENDS ${imports})
endfunction()
