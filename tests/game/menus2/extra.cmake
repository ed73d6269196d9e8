# The menu scenarios of the real scenes share the menus fixture and play the generated clips.
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/menus/menus_fixture.cpp)
add_dependencies(${exe} dt_sounds)
# The consent scenario counts what reaches a loopback ad server.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)
target_link_libraries(${exe} PRIVATE PkgConfig::CPP_HTTPLIB Threads::Threads)
