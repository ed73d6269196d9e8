# The level walks run the real game through the menu scenarios' fixture and hear clips by name.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/menus/menus_fixture.cpp)
add_dependencies(${exe} dt_sounds)
