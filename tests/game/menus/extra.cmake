# The menu scenarios play the generated clips by name.
add_dependencies(${exe} dt_sounds)
