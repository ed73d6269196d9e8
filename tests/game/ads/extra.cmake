# The loopback ad server: cpp-httplib (Debian ships it as a compiled library) on its own
# threads; libjpeg writes the generated posters.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(ADS_JPEG REQUIRED IMPORTED_TARGET libjpeg)
find_package(Threads REQUIRED)
target_link_libraries(${exe} PRIVATE PkgConfig::CPP_HTTPLIB PkgConfig::ADS_JPEG Threads::Threads)
