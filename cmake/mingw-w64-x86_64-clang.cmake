# Cross-compiles the host for 64-bit Windows with clang 14, against the same
# MinGW-w64 headers, libraries and GNU binutils as the GCC build
# (cmake/mingw-w64-x86_64.cmake): a second compiler reading every line.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
# GNU's: llvm-dlltool-14 has no -y, which the delay-import libraries need
# (cmake/delay_load.cmake).
set(CMAKE_DLLTOOL ${TOOLCHAIN_PREFIX}-dlltool)
set(CMAKE_NM ${TOOLCHAIN_PREFIX}-nm)
set(CMAKE_OBJDUMP ${TOOLCHAIN_PREFIX}-objdump)
# And for the bundles' split debug files (cmake/strip_binary.cmake): llvm-objcopy-14 refuses the
# GNU linker's DLLs ("invalid SymbolTableIndex").
set(CMAKE_STRIP ${TOOLCHAIN_PREFIX}-strip)
set(CMAKE_OBJCOPY ${TOOLCHAIN_PREFIX}-objcopy)
set(CMAKE_AR ${TOOLCHAIN_PREFIX}-ar)
set(CMAKE_RANLIB ${TOOLCHAIN_PREFIX}-ranlib)

# clang 14 does not find Debian's "12-posix" GCC by itself: its C++ library
# headers and its libraries are named here.
set(gcc_dir /usr/lib/gcc/${TOOLCHAIN_PREFIX}/12-posix)
set(cxx_include ${gcc_dir}/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${cxx_include} -isystem ${cxx_include}/${TOOLCHAIN_PREFIX} -isystem ${cxx_include}/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${gcc_dir}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-L${gcc_dir}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-L${gcc_dir}")
# The C++ runtime and the threads linked in statically, at the end of every
# link: otherwise libstdc++-6.dll is imported or winpthread's symbols are
# missing.
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lstdc++ -lpthread -lgcc_eh -lpthread")
set(CMAKE_C_STANDARD_LIBRARIES "-Wl,-Bstatic -lpthread -lgcc_eh -lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
