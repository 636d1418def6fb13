# The settings file: its byte format (standard library only, so the fuzzers link it without Qt)
# and the Qt side that finds the file, converts the code page and reads and replaces it.
add_library(tamrack_settings_format STATIC
    ${CMAKE_CURRENT_LIST_DIR}/settings_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_format.h
)
target_include_directories(tamrack_settings_format PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tamrack_settings_format PRIVATE tamrack_warnings)
set_target_properties(tamrack_settings_format PROPERTIES AUTOMOC OFF)

# Only a POSIX implementation of the file access exists so far; a Windows one would sit beside
# it as settings_storage_windows.cpp and be chosen here.
add_library(tamrack_settings STATIC
    ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_file.h
    ${CMAKE_CURRENT_LIST_DIR}/settings_storage.h
    ${CMAKE_CURRENT_LIST_DIR}/settings_storage_posix.cpp
)
target_include_directories(tamrack_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tamrack_settings
    PUBLIC Qt6::Core tamrack_settings_format tamrack_shared tamrack_shared_ui
    PRIVATE tamrack_warnings
)
