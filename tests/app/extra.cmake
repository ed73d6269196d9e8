# The option tests run the game's executable itself.
add_dependencies(${exe} dinotrek)
target_compile_definitions(${exe} PRIVATE DINOTREK_EXE="$<TARGET_FILE:dinotrek>")
