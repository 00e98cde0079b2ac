# How the QML of every module is compiled ahead of time. By default qmlcachegen turns each file's
# bindings and functions into C++ as well as byte code. A tree built only to run the tests under
# the sanitizers may keep the byte code alone: the engine runs the same code through its
# interpreter and JIT, and the generated C++ (a fifth of that tree's compile time, instrumented
# for nothing the tests look at) is not compiled. What is left of each file is then a byte array
# in a namespace of its own, so a module's files are compiled together in one source: the
# headers they share are read once instead of once per QML file.
option(ZUB_QML_CPP "Compile QML bindings and functions to C++ as well as to byte code" ON)

include(ZubTargets)

function(_zub_qml_byte_code_only)
  zub_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    if(NOT uri)
      continue()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    get_target_property(already ${target} UNITY_BUILD)
    if(already)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "/\\.rcc/qmlcache/.+_(qml|js|mjs)\\.cpp$")
    if(sources)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP qml_byte_code)
    endif()
  endforeach()
endfunction()

if(NOT ZUB_QML_CPP)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zub_qml_byte_code_only)
endif()
