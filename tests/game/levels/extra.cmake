# The level walks run the real game through the menu scenarios' fixture and hear clips by name.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/menus/menus_fixture.cpp)
# The meadow walk stands on the Dino scenarios' fixture.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/play/dino_level.cpp)
add_dependencies(${exe} dt_sounds)
