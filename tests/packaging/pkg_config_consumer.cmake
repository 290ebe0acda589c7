# Builds and runs the consumer with nothing but pkg-config and the compiler, as a Makefile would:
#   cmake -DPKG_CONFIG=... -DCXX=... -DPKG_CONFIG_PATH=... -DSOURCE=... -DOUTPUT=... -P this file
set(ENV{PKG_CONFIG_PATH} "${PKG_CONFIG_PATH}")

function(pkg_config_flags variable option)
  execute_process(COMMAND ${PKG_CONFIG} ${option} morvik
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config ${option} morvik failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${variable} ${flags} PARENT_SCOPE)
endfunction()

pkg_config_flags(cflags --cflags)
pkg_config_flags(libs --libs)
pkg_config_flags(libdir --variable=libdir)

get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(
  COMMAND ${CXX} -std=c++20 ${cflags} ${SOURCE} -o ${OUTPUT} ${libs} -Wl,-rpath,${libdir}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer did not build against morvik.pc")
endif()
execute_process(COMMAND ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer built against morvik.pc failed")
endif()
