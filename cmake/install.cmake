# Installation: the libraries (each static library, and libmqkit.so holding
# them all), the headers meant for users under include/mqkit, the programs, the
# CMake package (find_package(mqkit CONFIG): mqkit::engine, mqkit::sign, ...,
# mqkit::mqkit for the shared library) and the pkg-config file mqkit.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
find_package(OpenSSL REQUIRED)

set(MQKIT_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/mqkit)
set(MQKIT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/mqkit)

# Library target, then its name in the package (mqkit::NAME); those this
# build has are installed.
set(mqkit_installed
    mqkit_field:field mqkit_measurement:measurement mqkit_common:common mqkit_mq:mq mqkit_seed:seed
    mqkit_engine_cpu:engine_cpu mqkit_engine_aes:engine_aes mqkit_engine:engine mqkit_engine_seeded:engine_seeded mqkit_engine_gf2:engine_gf2
    mqkit_keyfiles:keyfiles mqkit_sign:sign mqkit_sign_files:sign_files mqkit_quad:quad mqkit_uov:uov mqkit_uov_api:uov_api)

# The headers a user includes; what they include is installed with them
# (cmake/install_headers.cmake), the rest stays private.
set(mqkit_public_headers
    field/fields.hpp field/gf16.hpp field/gf256_ct.hpp measurement/statistics.hpp measurement/process_memory.hpp
    mq/key_forms.hpp mq/seeded_key_generator.hpp engine/engine.hpp engine/pack_seeded.hpp
    keyfiles/formats.hpp sign/scheme.hpp sign/key_files.hpp sign/hash.hpp sign/random.hpp sign/programs.hpp
    quad/keystream.hpp quad/engine_choice.hpp quad/encryption.hpp quad/decryption.hpp
    uov/variants.hpp uov/scheme.hpp uov/formats.hpp uov/drbg.hpp uov/api.h)

set(mqkit_targets "")
set(mqkit_archives "")
foreach(entry IN LISTS mqkit_installed)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 target)
  list(GET parts 1 name)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    list(APPEND mqkit_targets ${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND mqkit_archives ${target})
    endif()
  endif()
endforeach()
set(mqkit_headers "")
foreach(header IN LISTS mqkit_public_headers)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${header})
    list(APPEND mqkit_headers ${header})
  endif()
endforeach()

# libmqkit.so: every static library's objects in one shared library, linked
# from the archives the build makes anyway (they are position-independent),
# so nothing is compiled twice.
add_library(mqkit SHARED ${CMAKE_CURRENT_LIST_DIR}/shared_library.cpp)
set_target_properties(mqkit PROPERTIES VERSION ${PROJECT_VERSION}
                                       SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(mqkit_archive_files "")
foreach(archive IN LISTS mqkit_archives)
  list(APPEND mqkit_archive_files $<TARGET_FILE:${archive}>)
endforeach()
add_dependencies(mqkit ${mqkit_archives})
target_link_libraries(mqkit PRIVATE -Wl,--whole-archive ${mqkit_archive_files} -Wl,--no-whole-archive)
target_link_libraries(mqkit PUBLIC OpenSSL::Crypto PkgConfig::M4RI)
target_link_options(mqkit PRIVATE -Wl,--no-undefined)
target_include_directories(mqkit INTERFACE $<INSTALL_INTERFACE:${MQKIT_INSTALL_INCLUDEDIR}>)
list(APPEND mqkit_targets mqkit)

install(TARGETS ${mqkit_targets} EXPORT mqkitTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${MQKIT_INSTALL_INCLUDEDIR})
install(EXPORT mqkitTargets NAMESPACE mqkit:: DESTINATION ${MQKIT_INSTALL_CMAKEDIR})

set(mqkit_programs "")
foreach(program IN LISTS MQKIT_PROGRAMS)
  if(TARGET ${program})
    list(APPEND mqkit_programs ${program})
  endif()
endforeach()
install(TARGETS ${mqkit_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET mqbench)
  # mqbench looks for its plot script beside itself.
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/mqbench/plot.py DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME mqbench_plot.py)
endif()

install(CODE "set(mqkit_source \"${PROJECT_SOURCE_DIR}\")
set(mqkit_headers \"${mqkit_headers}\")
set(mqkit_include_destination \"\${CMAKE_INSTALL_PREFIX}/${MQKIT_INSTALL_INCLUDEDIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/install_headers.cmake\")")

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/mqkitConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/mqkitConfig.cmake INSTALL_DESTINATION ${MQKIT_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/mqkitConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/mqkitConfig.cmake ${CMAKE_BINARY_DIR}/cmake/mqkitConfigVersion.cmake
        DESTINATION ${MQKIT_INSTALL_CMAKEDIR})

# The prefix from the file's own place, so that --prefix at install time holds.
file(RELATIVE_PATH mqkit_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mqkit.pc.in ${CMAKE_BINARY_DIR}/cmake/mqkit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/mqkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(MQKIT_BUILD_TESTS)
  set(mqkit_python_test "")
  if(TARGET _mqkit)
    set(mqkit_python_test ${Python3_EXECUTABLE} ${MQKIT_PYTHON_DIR} ${PROJECT_SOURCE_DIR}/python/tests)
  endif()
  add_test(NAME install_tree COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test/run.sh ${CMAKE_BINARY_DIR} ${mqkit_python_test})
  set_tests_properties(install_tree PROPERTIES TIMEOUT 300)
endif()
