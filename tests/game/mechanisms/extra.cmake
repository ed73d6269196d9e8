# The mechanism scenarios listen for the generated clips by name.
add_dependencies(${exe} dt_sounds)
