# Shared compile settings for every zub target.
add_library(zub_options INTERFACE)
target_compile_options(zub_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(zub_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_FOREACH QT_USE_QSTRINGBUILDER
  QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# LLVM's linker links the large instrumented test programs about three times faster than the
# system's default one.
find_program(ZUB_LLD ld.lld)
if(ZUB_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(ZUB_SANITIZE)
  # halt_on_error makes any report fail the test that produced it.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Targets that list themselves for unity builds compile their sources in batches, which saves
# parsing the same large headers once per source. Off for a tree where one source's edits
# should rebuild only that source.
option(ZUB_UNITY_BUILD "Compile the targets that allow it in batches of sources" ON)
set(ZUB_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch in a unity build")
function(zub_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${ZUB_UNITY_BUILD}
                                             UNITY_BUILD_BATCH_SIZE ${ZUB_UNITY_BATCH_SIZE})
endfunction()

# How QML is compiled, then precompiled headers for every target, each decided in one pass at
# the end of the configuration; in this order, since the first may batch a target's generated
# sources and the second groups targets by how they are compiled.
include(ZubQmlCompilation)
include(ZubPrecompiledHeaders)
