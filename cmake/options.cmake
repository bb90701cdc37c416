# The compiler settings every build of ours shares: the program's, the browser page's, the
# Windows cross build's and the fuzz targets'. Included once at the top of each project.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)

# MIRVANE_SANITIZE=address,undefined or thread: the sanitizer builds of the tests.
set(MIRVANE_SANITIZE "" CACHE STRING "sanitizers to build with (-fsanitize=...)")
if(MIRVANE_SANITIZE)
  add_compile_options(-fsanitize=${MIRVANE_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${MIRVANE_SANITIZE})
endif()
