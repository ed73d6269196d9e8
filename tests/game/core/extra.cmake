# The game tests play the generated clips by name.
add_dependencies(${exe} dt_sounds)
# Scene-loading tests fetch the bundles packed for the bundle asset source.
add_dependencies(${exe} dt_bundles)
# The web helper tests talk to a loopback server: cpp-httplib (Debian ships it as a compiled
# library) on its own threads.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CORE_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)
target_link_libraries(${exe} PRIVATE PkgConfig::CORE_HTTPLIB Threads::Threads)
