# The menu scenarios of the real scenes share the menus fixture and play the generated clips.
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/menus/menus_fixture.cpp)
add_dependencies(${exe} dt_sounds)
