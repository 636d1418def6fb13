# The warning target every target of ours links, for the main project and the fuzz project alike.
# Our own warning flags go on our own targets only, so system headers stay quiet.
option(TAMRACK_WERROR "Treat warnings as errors" OFF)
add_library(tamrack_warnings INTERFACE)
target_compile_options(tamrack_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(TAMRACK_WERROR)
    target_compile_options(tamrack_warnings INTERFACE -Werror)
endif()
