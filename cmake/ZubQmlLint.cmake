# qmllint over every QML module of the client, as the unit test "qmllint": one warning fails it.
#
# Included by the top CMakeLists.txt before the client's folders. The test is set up once the top
# folder is done (a deferred call), when every module has declared all of its files, so a new
# module or file is linted without a word here. Each module is linted as Qt's own
# <target>_qmllint target does it (its source folder, its generated resource files, our build's
# module folder QT_QML_OUTPUT_DIRECTORY as import path), but from the test itself, which must not
# start a build. The qmllint of Qt 6.4 has no "at most 0 warnings" option, and its exit status
# ignores what it reports at info level; the test reads its output instead.
#
# Run as a script (cmake -DZUB_QMLLINT_MODULES=<file> -P ZubQmlLint.cmake) this file is the test.

if(CMAKE_SCRIPT_MODE_FILE)
  include(${ZUB_QMLLINT_MODULES})
  if(NOT zub_qmllint_modules)
    message(FATAL_ERROR "No QML module to lint: ${ZUB_QMLLINT_MODULES} lists none")
  endif()
  set(_failed "")
  foreach(_module IN LISTS zub_qmllint_modules)
    execute_process(
      COMMAND ${zub_qmllint} --bare ${zub_qmllint_import_args} ${zub_qmllint_${_module}_args}
      WORKING_DIRECTORY ${zub_qmllint_${_module}_dir}
      RESULT_VARIABLE _status
      OUTPUT_VARIABLE _output
      ERROR_VARIABLE _output)
    if(NOT _status EQUAL 0 OR _output MATCHES "(Warning|Info|Error): ")
      list(APPEND _failed ${_module})
      message("${_module}:\n${_output}")
    endif()
  endforeach()
  list(LENGTH zub_qmllint_modules _count)
  if(_failed)
    message(FATAL_ERROR "qmllint reported something in: ${_failed}")
  endif()
  message("qmllint: ${_count} modules, nothing reported")
  return()
endif()

set(_zub_qt_qml_dir "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML}")
# Without QtQml's type information every module reads as broken ("Connections", "Qt.callLater",
# grouped properties such as "easing" unresolved); Debian ships it on its own.
if(ZUB_BUILD_TESTS AND NOT EXISTS "${_zub_qt_qml_dir}/QtQml/plugins.qmltypes")
  message(FATAL_ERROR "qmllint needs QtQml's type information (${_zub_qt_qml_dir}/QtQml): "
                      "install qml6-module-qtqml")
endif()

# Every QML module with QML files, in this folder and below.
include(ZubTargets)

function(_zub_qml_modules_below dir out_var)
  zub_targets_below(${dir} _targets)
  set(_modules "")
  foreach(_target IN LISTS _targets)
    get_target_property(_uri ${_target} QT_QML_MODULE_URI)
    get_target_property(_files ${_target} QT_QML_LINT_FILES)
    if(_uri AND _files)
      list(APPEND _modules ${_target})
    endif()
  endforeach()
  set(${out_var} ${_modules} PARENT_SCOPE)
endfunction()

function(zub_add_qmllint_test)
  if(NOT ZUB_BUILD_TESTS)
    return()
  endif()
  _zub_qml_modules_below(${PROJECT_SOURCE_DIR} _modules)
  set(_content "set(zub_qmllint \"$<TARGET_FILE:Qt6::qmllint>\")\n")
  string(APPEND _content "set(zub_qmllint_import_args -I \"${QT_QML_OUTPUT_DIRECTORY}\" -I \"${_zub_qt_qml_dir}\")\n")
  string(APPEND _content "set(zub_qmllint_modules ${_modules})\n")
  foreach(_module IN LISTS _modules)
    # The same resource files and QML files Qt's <target>_qmllint target passes: the resource
    # files let qmllint place a file kept in a subfolder (views/home/HomeView.qml) at its path
    # in the module.
    set(_qrc "$<TARGET_PROPERTY:${_module},_qt_generated_qrc_files>")
    set(_files "$<TARGET_PROPERTY:${_module},QT_QML_LINT_FILES>")
    string(APPEND _content "set(zub_qmllint_${_module}_dir \"$<TARGET_PROPERTY:${_module},SOURCE_DIR>\")\n")
    string(APPEND _content "set(zub_qmllint_${_module}_args \"$<$<BOOL:${_qrc}>:--resource;$<JOIN:${_qrc},;--resource;>;>$<JOIN:${_files},;>\")\n")
  endforeach()
  set(_modules_file ${CMAKE_BINARY_DIR}/qmllint/modules.cmake)
  file(GENERATE OUTPUT ${_modules_file} CONTENT "${_content}")
  add_test(NAME qmllint
           COMMAND ${CMAKE_COMMAND} -DZUB_QMLLINT_MODULES=${_modules_file} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  set_tests_properties(qmllint PROPERTIES LABELS unit)
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zub_add_qmllint_test)
