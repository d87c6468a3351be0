# Run by CTest: fails when the tovan binary needs WebEngine at start. Nothing in it uses WebEngine,
# and with --as-needed it is left out, unless a libc call in our code binds to a symbol that
# libQt6WebEngineCore also exports (it exports close): then every start loads Chromium's libraries.
execute_process(COMMAND readelf -d "${BINARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${BINARY}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*WebEngine[^]]*\\]" webengine "${dynamic}")
if(webengine)
  message(FATAL_ERROR "${BINARY} needs ${webengine}: a call in our code binds to a symbol that library exports")
endif()
