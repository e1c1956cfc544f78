# The realtime room client: typed values, containers, wire format and message containers.
brickguard_sources(RELAY_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Common-cpp/src
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Beam-cpp/src)
add_library(relay STATIC ${RELAY_SOURCES})
target_include_directories(relay PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Common-cpp/src
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Beam-cpp/src)
target_link_libraries(relay PUBLIC Threads::Threads)
brickguard_warnings(relay)
