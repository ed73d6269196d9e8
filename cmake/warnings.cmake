# Warnings beyond -Wall -Wextra. -Wnon-virtual-dtor holds for the whole tree, so every target
# gets it; -Wshadow and -Wconversion go on each target whose sources (with the headers they
# include) build clean with them. A target joins a list once a build with the flag shows no
# warning for it; the lists name real targets, so a renamed or removed one stops the configure.
add_compile_options(-Wnon-virtual-dtor)

set(DT_CLEAN_FOR_SHADOW
    engine_core engine_render engine_input engine_gestures engine_ui engine_tween engine_gui engine_audio
    engine_net engine_physics engine_anim engine_terrain dinotrek dt_soundgen dt_bundlepack bench_game
    bench_physics bench_alloc bench_frames)
set(DT_CLEAN_FOR_CONVERSION
    engine_core engine_render engine_input engine_gestures engine_ui engine_tween engine_gui engine_audio
    engine_net engine_physics engine_anim engine_terrain dinotrek dt_soundgen dt_bundlepack bench_game
    bench_physics bench_alloc bench_frames)

# Test targets (defined when DT_BUILD_TESTS is on). Not yet on the list: those whose sources include
# engine/ui/tweens.h (its tween constructors' parameters shadow members) and the event-camera tests.
set(DT_TESTS_CLEAN_FOR_SHADOW
    dt_test_support dt_game_test_support test_app test_engine_anim test_engine_audio test_engine_core
    test_engine_gestures test_engine_gui test_engine_input test_engine_net test_engine_physics test_engine_render
    test_engine_terrain test_engine_tween test_game_menus test_game_play test_game_play_hills test_game_play_levels
    test_game_play_ropes test_game_play_water)

# Called after every target is defined.
function(dt_apply_warnings)
  foreach(t IN LISTS DT_CLEAN_FOR_SHADOW)
    target_compile_options(${t} PRIVATE -Wshadow)
  endforeach()
  if(DT_BUILD_TESTS)
    foreach(t IN LISTS DT_TESTS_CLEAN_FOR_SHADOW)
      target_compile_options(${t} PRIVATE -Wshadow)
    endforeach()
  endif()
  foreach(t IN LISTS DT_CLEAN_FOR_CONVERSION)
    target_compile_options(${t} PRIVATE -Wconversion)
  endforeach()
endfunction()
