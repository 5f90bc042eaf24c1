# Include roots per module: the compiler sees only what a target's module may
# include, however the include is spelt.
#
# The build writes, below ${ORVEL_MODULE_HEADERS_DIR}/<target>/, five roots of
# symbolic links at the files' paths from the source root (so every include
# keeps its spelling, "Runtime/Core/Math/Vector3.h"):
#   own/          the module's folder, without the modules nested in it;
#   product/      the same without its test folders (Tests/, TestSupport/,
#                 Benchmarks/, Fuzz/) and its stand-ins (Stubs/);
#   public/       its PUBLIC_HEADERS and the module's files they include;
#   stubs/        the headers of its stand-in library (Stubs/) and theirs;
#   testsupport/  its TestSupport/ folder and the module's files it includes.
# tools/ModuleBoundaries/stage-module-headers.py writes them at configure time
# and again before any compile whenever a header of the tree changes.
#
# The roots reach the compiler as usage requirements, so a target sees the
# public roots of exactly its link closure: the library compiles with its
# product root, its tests, stand-ins and programs with its own root (so product
# code cannot include its module's test code); the public root is an interface
# include of the library; the stand-ins' root one of <target>Stubs; the test
# support root is an interface include of the library that only targets marked
# ORVEL_TEST_CODE (tests, benchmarks, test programs) get. FRIENDS of a module
# mark the targets holding the files they name ORVEL_FRIEND_OF_<target>; those
# of them that link the module see its product root.
#
# Each root also maps its prefix away in file names (__FILE__, debug
# information), so a file reads as its path from the source root whichever
# root the compiler found it through.

set(ORVEL_MODULE_HEADERS_DIR ${CMAKE_BINARY_DIR}/ModuleHeaders)
set(ORVEL_MODULE_HEADERS_STAMP ${ORVEL_MODULE_HEADERS_DIR}/staged.stamp)

function(orvel_module_root out_var target kind)
  set(${out_var} ${ORVEL_MODULE_HEADERS_DIR}/${target}/${kind} PARENT_SCOPE)
endfunction()

# scope: PRIVATE, INTERFACE or PUBLIC; condition: a generator expression's
# condition (1: always).
# The compiler cache hands the compiler include folders below the checkout
# relative to the build folder: the root's prefix is mapped away in both forms.
function(orvel_see_root target scope root condition)
  file(RELATIVE_PATH from_build ${CMAKE_BINARY_DIR} ${root})
  target_include_directories(${target} ${scope} $<${condition}:${root}>)
  target_compile_options(${target} ${scope}
    "$<${condition}:-ffile-prefix-map=${root}/=;-ffile-prefix-map=${from_build}/=>")
endfunction()

# Fnmatch-style wildcard (as check-module-boundaries.py reads it) to a regex.
function(orvel_wildcard_regex out_var pattern)
  string(REGEX REPLACE "([][.+^$(){}|\\\\])" "\\\\\\1" regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  set(${out_var} "^${regex}$" PARENT_SCOPE)
endfunction()

# Called by orvel_module for its library.
function(orvel_module_headers target libs public_headers friends)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(DIRECTORY PROPERTY ORVEL_MODULE_TARGET ${target})
  string(JOIN "," joined_public ${public_headers})
  set_property(GLOBAL APPEND PROPERTY ORVEL_MODULE_MANIFEST "${target}\t${folder}\t${joined_public}")
  set_property(GLOBAL APPEND PROPERTY ORVEL_MODULE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR})

  orvel_module_root(product ${target} product)
  orvel_module_root(public ${target} public)
  orvel_module_root(support ${target} testsupport)
  orvel_see_root(${target} PRIVATE ${product} 1)
  orvel_see_root(${target} INTERFACE ${public} 1)
  orvel_see_root(${target} INTERFACE ${support} "$<BOOL:$<TARGET_PROPERTY:ORVEL_TEST_CODE>>")

  # The friends of this module: targets of modules above are marked as they
  # are defined (orvel_mark_friends).
  foreach(pattern IN LISTS friends)
    orvel_wildcard_regex(regex "${pattern}")
    set_property(GLOBAL APPEND PROPERTY ORVEL_FRIEND_PATTERNS "${target}|${regex}")
  endforeach()
  if(friends)
    orvel_see_root(${target} INTERFACE ${product} "$<BOOL:$<TARGET_PROPERTY:ORVEL_FRIEND_OF_${target}>>")
  endif()
  orvel_mark_friends(${target} "")
endfunction()

# Marks the targets of the current module holding files a friend pattern of a
# module below names. kind: "" for the library, TESTS or BENCHMARKS.
function(orvel_mark_friends target kind)
  get_property(patterns GLOBAL PROPERTY ORVEL_FRIEND_PATTERNS)
  if(NOT patterns)
    return()
  endif()
  if(kind STREQUAL "TESTS")
    file(GLOB_RECURSE files ${CMAKE_CURRENT_SOURCE_DIR}/Tests/* ${CMAKE_CURRENT_SOURCE_DIR}/TestSupport/*)
  elseif(kind STREQUAL "BENCHMARKS")
    file(GLOB_RECURSE files ${CMAKE_CURRENT_SOURCE_DIR}/Benchmarks/*)
  else()
    file(GLOB_RECURSE files ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(FILTER files EXCLUDE REGEX "/(Tests|Benchmarks|TestSupport)/")
  endif()
  set(relative_files "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${file})
    list(APPEND relative_files ${relative})
  endforeach()
  foreach(entry IN LISTS patterns)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 module)
    list(GET parts 1 regex)
    set(named ${relative_files})
    list(FILTER named INCLUDE REGEX "${regex}")
    if(named)
      set_property(TARGET ${target} PROPERTY ORVEL_FRIEND_OF_${module} ON)
    endif()
  endforeach()
endfunction()

function(orvel_stub_headers target)
  orvel_module_root(own ${target} own)
  orvel_module_root(stubs ${target} stubs)
  orvel_see_root(${target}Stubs PRIVATE ${own} 1)
  orvel_see_root(${target}Stubs INTERFACE ${stubs} 1)
endfunction()

# A test or benchmark executable of the module `module`.
function(orvel_test_headers exe module test_libs)
  set_property(TARGET ${exe} PROPERTY ORVEL_TEST_CODE ON)
  orvel_module_root(own ${module} own)
  orvel_see_root(${exe} PRIVATE ${own} 1)
  if(exe MATCHES "Benchmarks$")
    orvel_mark_friends(${exe} BENCHMARKS)
  else()
    orvel_mark_friends(${exe} TESTS)
  endif()
endfunction()

# Any executable of a module's folder (orvel_executable): the module's own
# root, and the test support roots when it compiles test code.
function(orvel_program_headers target)
  get_property(module DIRECTORY PROPERTY ORVEL_MODULE_TARGET)
  get_target_property(test_code ${target} ORVEL_TEST_CODE)
  if(NOT module OR test_code)
    return()
  endif()
  orvel_module_root(own ${module} own)
  orvel_see_root(${target} PRIVATE ${own} 1)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "(^|/)(Tests|TestSupport|Benchmarks)/")
      set_property(TARGET ${target} PROPERTY ORVEL_TEST_CODE ON)
      orvel_mark_friends(${target} TESTS)
      break()
    endif()
  endforeach()
endfunction()

# After every module: the manifest of the modules, their roots written now and
# rewritten whenever a header of the tree changes, before anything compiles.
function(orvel_stage_module_headers)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_property(manifest GLOBAL PROPERTY ORVEL_MODULE_MANIFEST)
  set(text "")
  foreach(line IN LISTS manifest)
    string(APPEND text "${line}\n")
  endforeach()
  set(manifest_file ${ORVEL_MODULE_HEADERS_DIR}/modules.txt)
  if(EXISTS ${manifest_file})
    file(READ ${manifest_file} old)
  else()
    set(old "")
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${manifest_file} "${text}")
  endif()
  set(stager ${PROJECT_SOURCE_DIR}/tools/ModuleBoundaries/stage-module-headers.py)
  set(stage_command ${Python3_EXECUTABLE} ${stager} ${PROJECT_SOURCE_DIR} ${manifest_file}
      ${ORVEL_MODULE_HEADERS_DIR} ${ORVEL_MODULE_HEADERS_STAMP})
  execute_process(COMMAND ${stage_command} RESULT_VARIABLE staged)
  if(NOT staged EQUAL 0)
    message(FATAL_ERROR "Writing the modules' include roots failed")
  endif()
  set(headers "")
  get_property(dirs GLOBAL PROPERTY ORVEL_MODULE_DIRECTORIES)
  foreach(folder IN LISTS dirs)
    file(GLOB_RECURSE folder_headers CONFIGURE_DEPENDS
         ${folder}/*.h ${folder}/*.hpp ${folder}/*.inl ${folder}/*.inc)
    list(APPEND headers ${folder_headers})
  endforeach()
  add_custom_command(OUTPUT ${ORVEL_MODULE_HEADERS_STAMP}
    COMMAND ${stage_command}
    DEPENDS ${stager} ${PROJECT_SOURCE_DIR}/tools/ModuleBoundaries/module_headers.py ${manifest_file} ${headers}
    COMMENT "Writing the modules' include roots"
    VERBATIM)
  add_custom_target(OrvelModuleHeaders DEPENDS ${ORVEL_MODULE_HEADERS_STAMP})
  foreach(dir IN LISTS dirs)
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS dir_targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        add_dependencies(${target} OrvelModuleHeaders)
      endif()
    endforeach()
  endforeach()
endfunction()
