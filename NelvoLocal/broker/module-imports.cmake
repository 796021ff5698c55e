# Writes the dynamic list of the symbols a module imports, for the programs that load it to
# export: cmake -DNM=<nm> -DMODULE=<module> -DOUTPUT=<list> -P module-imports.cmake
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "@[^ \n]*" "" symbols "${symbols}")
string(REGEX REPLACE " [Uw][^\n]*" ";" symbols "${symbols}")
file(WRITE ${OUTPUT} "{\n${symbols}};\n")
