# The ferry and fountain scenarios listen for the generated clips by name.
add_dependencies(${exe} dt_sounds)
# The water scenarios stand on the mechanism scenarios' level fixture.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/mechanisms/mechanism_fixture.cpp)
