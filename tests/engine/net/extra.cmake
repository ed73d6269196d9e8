# The loopback test server: cpp-httplib (Debian ships it as a compiled library) on its own threads.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)
target_link_libraries(${exe} PRIVATE PkgConfig::CPP_HTTPLIB Threads::Threads)
