# The hill mechanisms run in the small flat level of the mechanism scenarios and listen for the
# generated clips by name.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/mechanisms/mechanism_fixture.cpp)
add_dependencies(${exe} dt_sounds)
