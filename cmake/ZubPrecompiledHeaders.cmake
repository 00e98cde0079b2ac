# Precompiled headers for every C++ target of the build, chosen from what the target links:
# Qt's headers for Qt targets, GoogleTest for tests, nlohmann-json for zubd, cpp-httplib only
# where most of a target's sources include it. A pass at the end of the configuration walks
# the targets, so no folder's CMakeLists.txt needs a line for it.
#
# A precompiled header is valid only for the exact flags and definitions it was made with, and
# those differ between targets (Qt's test definitions name each target's folder, -fPIC differs
# between kinds of target), so one made for the wrong flags would silently be ignored. Targets
# are therefore grouped by what decides their flags, and each group shares one. A group with
# only a few sources in all gains less than the header costs, so it gets none.

include(ZubTargets)

option(ZUB_PRECOMPILE_HEADERS "Precompile the third-party headers of each target" ON)
set(ZUB_PRECOMPILE_MIN_SOURCES 3 CACHE STRING "Fewest C++ sources for which a group of targets gets precompiled headers")

set(_zub_pch_std <algorithm> <functional> <map> <memory> <optional> <string> <vector>)
set(_zub_pch_Qt6::Core <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash>
    <QtCore/QVariant> <QtCore/QUrl> <QtCore/QDateTime> <QtCore/QTimer> <QtCore/QPointer> <QtCore/QJsonObject>
    <QtCore/QJsonArray> <QtCore/QJsonDocument>)
set(_zub_pch_Qt6::Gui <QtGui/QGuiApplication> <QtGui/QKeySequence>)
set(_zub_pch_Qt6::Qml <QtQml/QQmlEngine> <QtQml/qqmlregistration.h>)
set(_zub_pch_Qt6::Quick <QtQuick/QQuickItem> <QtQuick/QQuickWindow>)
set(_zub_pch_Qt6::Network <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply> <QtNetwork/QNetworkRequest>)
set(_zub_pch_Qt6::Test <QtTest/QTest> <QtTest/QSignalSpy>)
set(_zub_pch_GTest::gtest <gtest/gtest.h>)
set(_zub_pch_nlohmann_json::nlohmann_json <nlohmann/json.hpp>)
set(_zub_pch_libraries Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::Network Qt6::Test GTest::gtest
    nlohmann_json::nlohmann_json)

# Every library `target` links, directly or through other targets, as names without generator
# expressions.
function(_zub_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    # Imported targets are visible only in the folder that found them, so from here a name
    # may be all there is to go by.
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(links "")
    get_target_property(type ${current} TYPE)
    get_target_property(imported ${current} IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:X>, and the ::@(directory) markers CMake puts around links made from
      # another folder.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      string(REGEX REPLACE "::@\\(.*\\)$" "" link "${link}")
      if(link AND NOT link MATCHES "^(\\$<|::@)")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_zub_cxx_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(found "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$" AND NOT source MATCHES "^\\$<")
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      if(EXISTS ${source})
        list(APPEND found ${source})
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The headers worth precompiling for `target` (empty when none), and how many C++ sources it has.
function(_zub_pch_headers target out_headers out_count)
  set(${out_headers} "" PARENT_SCOPE)
  set(${out_count} 0 PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(already ${target} PRECOMPILE_HEADERS)
  get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(already OR reused)
    return()
  endif()
  _zub_cxx_sources(${target} sources)
  list(LENGTH sources count)
  if(count EQUAL 0)
    return()
  endif()

  _zub_link_closure(${target} closure)
  if(GTest::gtest_main IN_LIST closure OR GTest::Main IN_LIST closure OR GTest::GTest IN_LIST closure)
    list(APPEND closure GTest::gtest)
  endif()
  set(headers ${_zub_pch_std})
  foreach(library IN LISTS _zub_pch_libraries)
    if(library IN_LIST closure)
      list(APPEND headers ${_zub_pch_${library}})
    endif()
  endforeach()

  # cpp-httplib is large and pulls in the socket headers; it is worth precompiling only for a
  # target most of whose sources speak HTTP themselves.
  set(speaking 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include <httplib\\.h>")
    if(includes)
      math(EXPR speaking "${speaking} + 1")
    endif()
  endforeach()
  math(EXPR half "(${count} + 1) / 2")
  if(speaking GREATER_EQUAL half AND speaking GREATER_EQUAL 2)
    list(APPEND headers <httplib.h>)
  endif()
  list(REMOVE_DUPLICATES headers)
  set(${out_headers} ${headers} PARENT_SCOPE)
  set(${out_count} ${count} PARENT_SCOPE)
endfunction()

# Targets compiled with the same flags: the same folder (Qt's test definitions name it), the
# same kind, the same libraries (which bring definitions and options) and the same settings
# of their own.
#
# Qt test programs are the exception: most are one source each, spread over many folders and
# linking different parts of zub, so grouped that way nearly none would share a header. Of
# what their libraries define, Qt's headers read only whether Gui, Widgets and Network are
# linked (QtTest picks its application class and printers by them), and the test definitions
# naming the folder serve only QFINDTESTDATA, which no test of ours uses; so they are grouped
# by those three alone, with the folder definitions left out, and share the headers all of a
# group's members link. `out_qt_test` says whether `target` is one.
function(_zub_flags_key target headers out out_qt_test)
  _zub_link_closure(${target} closure)
  list(REMOVE_ITEM closure ${target})
  list(SORT closure)
  get_target_property(type ${target} TYPE)
  set(qt_test FALSE)
  if(NOT type STREQUAL "EXECUTABLE")
    set(type "LIBRARY")
  elseif(Qt6::Test IN_LIST closure)
    set(qt_test TRUE)
  endif()
  set(key "${type}")
  set(properties COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES CXX_STANDARD POSITION_INDEPENDENT_CODE)
  if(NOT qt_test)
    list(APPEND properties SOURCE_DIR)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(value ${target} ${property})
    string(APPEND key "|${value}")
  endforeach()
  if(qt_test)
    foreach(library Qt6::Gui Qt6::Widgets Qt6::Network)
      if(library IN_LIST closure)
        string(APPEND key "|${library}")
      endif()
    endforeach()
  else()
    string(APPEND key "|${closure}|${headers}")
  endif()
  string(MD5 key "${key}")
  set(${out} ${key} PARENT_SCOPE)
  set(${out_qt_test} ${qt_test} PARENT_SCOPE)
endfunction()

# Every target of a group of same-flag targets reuses the headers precompiled for the one with
# the most sources, when the group has enough sources in all to pay for them.
function(zub_precompile targets)
  set(keys "")
  foreach(target IN LISTS targets)
    _zub_pch_headers(${target} headers count)
    if(NOT headers)
      continue()
    endif()
    _zub_flags_key(${target} "${headers}" key _qt_test_${target})
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(_members_${key} "")
      set(_sources_${key} 0)
      set(_donor_${key} ${target})
      set(_donor_count_${key} ${count})
      set(_headers_${key} "${headers}")
    endif()
    list(APPEND _members_${key} ${target})
    # Only a Qt test program's group has members with different headers: it keeps those all link.
    set(common "")
    foreach(header IN LISTS _headers_${key})
      if(header IN_LIST headers)
        list(APPEND common ${header})
      endif()
    endforeach()
    set(_headers_${key} "${common}")
    math(EXPR _sources_${key} "${_sources_${key}} + ${count}")
    if(count GREATER _donor_count_${key})
      set(_donor_${key} ${target})
      set(_donor_count_${key} ${count})
    endif()
  endforeach()

  foreach(key IN LISTS keys)
    if(_sources_${key} LESS ZUB_PRECOMPILE_MIN_SOURCES)
      continue()
    endif()
    set(donor ${_donor_${key}})
    set(headers ${_headers_${key}})
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${donor} PRIVATE ${headers})
    foreach(member IN LISTS _members_${key})
      if(_qt_test_${member})
        # After Qt's definitions on the command line, so that they end up undefined.
        target_compile_options(${member} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
      endif()
      if(NOT member STREQUAL donor)
        target_precompile_headers(${member} REUSE_FROM ${donor})
      endif()
    endforeach()
  endforeach()
endfunction()

function(zub_precompile_all)
  if(NOT ZUB_PRECOMPILE_HEADERS)
    return()
  endif()
  zub_targets_below(${CMAKE_SOURCE_DIR} targets)
  zub_precompile("${targets}")
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zub_precompile_all)
