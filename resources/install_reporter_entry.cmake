# Run by `cmake --install`: writes the report program's menu entry, which names the installed
# executable; its folder is known only now (`--prefix` may choose it at install time).
# REPORTER_ENTRY_TEMPLATE, REPORTER_BINDIR and REPORTER_DATADIR are set by resources/CMakeLists.txt.
set(program "${CMAKE_INSTALL_PREFIX}/${REPORTER_BINDIR}/Tabularix_Reporter")
if(program MATCHES "[\n\r]")
    message(FATAL_ERROR "The install path ${program} holds a line break; a desktop entry cannot name it")
endif()
# A quoted argument of the entry's Exec key: a backslash, double quote, backtick or dollar sign is
# escaped with a backslash, and the value's own backslashes are written twice again.
string(REPLACE "\\" "\\\\" quoted "${program}")
foreach(special "\"" "`" "$")
    string(REPLACE "${special}" "\\${special}" quoted "${quoted}")
endforeach()
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(REPORTER_EXEC "\"${quoted}\"")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${REPORTER_DATADIR}/applications/Tabularix_Reporter.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${REPORTER_ENTRY_TEMPLATE}" "${entry}" @ONLY)
