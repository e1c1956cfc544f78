# The realtime room client: typed values, containers, wire format, message
# containers, the peer with its TCP transport and key exchange, and the
# LoadBalancing client with its rooms and players.
brickguard_sources(RELAY_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Common-cpp/src
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Beam-cpp/src
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/LoadBalancing-cpp/src)
add_library(relay STATIC ${RELAY_SOURCES})
target_include_directories(relay PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Common-cpp/src
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/Beam-cpp/src
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/LoadBalancing-cpp/src)
# The peer measures time on the platform's monotonic clock.
target_link_libraries(relay PUBLIC engine PkgConfig::OPENSSL Threads::Threads)
brickguard_warnings(relay)
