# The input tests push real events into SDL's queue.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DT_INPUT_TEST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(${exe} PRIVATE PkgConfig::DT_INPUT_TEST_SDL2)
