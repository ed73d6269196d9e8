# The game tests play the generated clips by name.
add_dependencies(${exe} dt_sounds)
# Scene-loading tests fetch the bundles packed for the bundle asset source.
add_dependencies(${exe} dt_bundles)
