# The ad views are tested against the loopback ad server of the ad cache tests.
target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests/game/ads/ad_server.cpp)
include(${PROJECT_SOURCE_DIR}/tests/game/ads/extra.cmake)
add_dependencies(${exe} dt_sounds)
