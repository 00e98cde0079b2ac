# How the QML of every module is compiled ahead of time. By default qmlcachegen turns each file's
# bindings and functions into C++ as well as byte code. A tree built only to run the tests under
# the sanitizers may keep the byte code alone: the engine runs the same code through its
# interpreter and JIT, and the generated C++ (a fifth of that tree's compile time, instrumented
# for nothing the tests look at) is not compiled.
option(ZUB_QML_CPP "Compile QML bindings and functions to C++ as well as to byte code" ON)

include(ZubTargets)

function(_zub_qml_byte_code_only)
  zub_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(uri ${target} QT_QML_MODULE_URI)
    if(uri)
      set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
  endforeach()
endfunction()

if(NOT ZUB_QML_CPP)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zub_qml_byte_code_only)
endif()
