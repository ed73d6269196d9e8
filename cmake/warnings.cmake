# Warnings beyond -Wall -Wextra. -Wnon-virtual-dtor holds for the whole tree, so every target
# gets it; -Wshadow and -Wconversion go on each target whose sources (with the headers they
# include) build clean with them. A target joins a list once a build with the flag shows no
# warning for it; the lists name real targets, so a renamed or removed one stops the configure.
add_compile_options(-Wnon-virtual-dtor)

set(DT_CLEAN_FOR_SHADOW
    engine_core engine_render engine_input engine_gestures engine_ui engine_tween engine_gui engine_audio
    engine_net engine_physics engine_anim engine_terrain game_core game_play game_ads game_menus game dinotrek
    dt_soundgen dt_bundlepack bench_game bench_physics bench_alloc bench_frames)
set(DT_CLEAN_FOR_CONVERSION
    engine_core engine_render engine_input engine_gestures engine_ui engine_tween engine_gui engine_audio
    engine_net engine_physics engine_anim engine_terrain game_core game_play game_ads game_menus game dinotrek
    dt_soundgen dt_bundlepack bench_game bench_physics bench_alloc bench_frames)

# Every test target (the support libraries and each test executable) builds clean with -Wshadow;
# tests/CMakeLists.txt puts it on them as it defines them.

# Called after every target is defined.
function(dt_apply_warnings)
  foreach(t IN LISTS DT_CLEAN_FOR_SHADOW)
    target_compile_options(${t} PRIVATE -Wshadow)
  endforeach()
  # gcc's -Wconversion leaves sign changes to -Wsign-conversion (off for C++); clang's takes them
  # in. Both compilers check the same set: clang's sign-change half is turned back off.
  foreach(t IN LISTS DT_CLEAN_FOR_CONVERSION)
    target_compile_options(${t} PRIVATE -Wconversion $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
  endforeach()
endfunction()
