# The climber's jump and the cutter's cut play generated clips by name.
add_dependencies(${exe} dt_sounds)
