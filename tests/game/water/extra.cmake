# The ferry and fountain scenarios listen for the generated clips by name.
add_dependencies(${exe} dt_sounds)
