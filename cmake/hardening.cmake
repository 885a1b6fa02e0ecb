# Crovanta reads pictures from anywhere, so its programs take their platform's
# standard hardening.
#
# Linux: the distribution's own flags, as dpkg-buildflags gives them with every
# hardening feature on (fortified functions, strong stack protector, format
# string checks, read-only relocations bound now, position-independent
# programs where the compiler makes them by default), without
# its optimisation level and debug information: the build type sets those.
# The sanitizer and fuzzing builds keep theirs alone; the fortified functions
# need an optimised build.
#
# Windows: address-space layout randomisation with high-entropy addresses, and
# data execution prevention, marked in every program's PE header.

if(MINGW)
  add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
  return()
endif()
if(WIN32 OR CROVANTA_SANITIZE)
  return()
endif()

option(CROVANTA_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
find_program(CROVANTA_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT CROVANTA_HARDENING OR NOT CROVANTA_DPKG_BUILDFLAGS)
  return()
endif()

function(crovanta_distribution_flags variable result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "DEB_${variable}_MAINT_STRIP=-g -O2" ${CROVANTA_DPKG_BUILDFLAGS} --get ${variable}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${result} ${flags} PARENT_SCOPE)
endfunction()

crovanta_distribution_flags(CPPFLAGS cpp_flags)
crovanta_distribution_flags(CXXFLAGS cxx_flags)
crovanta_distribution_flags(CFLAGS c_flags)
crovanta_distribution_flags(LDFLAGS linker_flags)
# _FORTIFY_SOURCE warns (an error under -Werror) in a build without optimisation.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${cpp_flags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${cxx_flags}>"
                    "$<$<COMPILE_LANGUAGE:C>:${c_flags}>")
add_link_options(${linker_flags})
message(STATUS "Hardening: ${cpp_flags} ${cxx_flags} ${linker_flags}")
