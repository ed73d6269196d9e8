# The audio tests read the generated clips and write small sound files of their own.
add_dependencies(${exe} dt_sounds)
find_package(PkgConfig REQUIRED)
pkg_check_modules(DT_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(${exe} PRIVATE PkgConfig::DT_TEST_SNDFILE)
target_compile_definitions(${exe} PRIVATE DT_CLIP_LIST="${PROJECT_SOURCE_DIR}/tools/soundgen/clips.json")
