# The desktop's readers of outside data: rich text shown by the text viewer,
# the records other processes write to the message socket, and the names a
# safe hands the tree walk that extracts it.
find_package(Qt6 REQUIRED COMPONENTS Gui)
kiv_fuzz(desktop_rtf SOURCES ${CMAKE_SOURCE_DIR}/fuzz/desktop_rtf.cpp
         ${CMAKE_SOURCE_DIR}/desktop/RtfReader.cpp)
target_link_libraries(fuzz_desktop_rtf PRIVATE Qt6::Gui)
target_include_directories(fuzz_desktop_rtf PRIVATE ${KIV_DESKTOP_INCLUDE})
kiv_fuzz(message_socket SOURCES ${CMAKE_SOURCE_DIR}/fuzz/message_socket.cpp
         ${CMAKE_SOURCE_DIR}/desktop/WindowMessages.cpp)
target_include_directories(fuzz_message_socket PRIVATE ${KIV_DESKTOP_INCLUDE})
target_link_libraries(fuzz_message_socket PRIVATE kiv_base_system)
# The safe's tree walk extracting an in-memory safe of arbitrary names into
# a folder of links and files (the walk and the fake safe need no Qt).
kiv_fuzz(desktop_safe_tree SOURCES ${CMAKE_SOURCE_DIR}/fuzz/desktop_safe_tree.cpp
         ${CMAKE_SOURCE_DIR}/desktop/SafeTreeUnit.cpp ${CMAKE_SOURCE_DIR}/desktop/SafePathRules.cpp
         ${CMAKE_SOURCE_DIR}/desktop/testing/FakeSafeTree.cpp)
target_include_directories(fuzz_desktop_safe_tree PRIVATE ${KIV_DESKTOP_INCLUDE})
